#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QTimer>
#include <nlohmann/json.hpp>

#include "common/client/WaitForTask.h"
#include "proto/KeyOpRequest.pb.h"
#include "session/ClientContext.h"
#include "session/testdoubles/RecordingKeyStore.h"
#include "session/testdoubles/ScriptedPhone.h"
#include "session/testdoubles/ScriptedUserInteraction.h"
#include "testing/RelayDouble.h"

namespace Tavri::Client::Context::TestDoubles {

// A session on the relay double, with a scripted phone that reads each QR code as it is shown and a scripted
// QR window whose cancel action cancels the session's relay request.
class LoopbackSessionTest : public ::testing::Test {
 protected:
  using Step = ScriptedPhone::Step;
  using MsgHelper = Tunnel::Client::MsgHelper;

  LoopbackSessionTest() {
    ClientContextServices services;
    services.makeTunnelClient = [](std::string baseUrl, std::optional<std::string> appName,
                                   std::shared_ptr<Vorkel::Common::Client::Cookie::ICookieProvider> cookies) {
      using namespace std::chrono_literals;
      return std::make_shared<Tunnel::Client::TunnelClient>(
          std::move(baseUrl), std::move(appName), std::string(Tunnel::Client::TunnelClient::DirectionClient),
          std::move(cookies), Tunnel::Client::TunnelClient::Timeouts{2s, 2s, 30s});
    };
    context_ = std::make_unique<ClientContext>("desk", &ui_, store_, nullptr, std::move(services));
    ui_.onShow = [this](const std::string& qrText) { phone_.Start(qrText, std::exchange(steps_, {})); };
    ui_.onCancel = [this] { context_->CancelQrCodePolling(); };
  }

  void SetUp() override { ASSERT_TRUE(context_->InitDomain(relay_.BaseUrl()).IsSuccess()); }

  // The phone's first key, known to the desktop from an earlier pairing.
  void PairedBefore() {
    store_->Put(phone_.Key(0).KeyId(), phone_.Key(0));
    store_->mostRecentKeyId = phone_.Key(0).KeyId();
  }

  ClientContext::KeyOpResult RunKeyOp(std::vector<Step> steps,
                                      Tavri::Proto::KeyOpRequest request = Tavri::Proto::KeyOpRequest()) {
    steps_ = std::move(steps);
    ClientContext::KeyOpResult result =
        Vorkel::Common::Client::Api::WaitForTask(context_->KeyOpAsync(request));
    phone_.Stop();
    return result;
  }

  // Ends the desktop's wait with the relay's time-out status once the phone has nothing more to say, as the
  // relay does when the phone stays silent for the whole polling time-out.
  void TimeOutWhenPhoneIsSilent() {
    relayTimer_.setInterval(10);
    QObject::connect(&relayTimer_, &QTimer::timeout, [this] {
      if (phone_.Done() && relay_.WaitingPolls() > 0) {
        relay_.EndWaitingPolls();
      }
    });
    relayTimer_.start();
  }

  // The send-and-poll requests that the desktop has made so far.
  std::size_t DesktopExchanges() const {
    std::size_t count = 0;
    for (const auto& request : relay_.Requests()) {
      const auto body = nlohmann::json::parse(request.body, nullptr, false);
      count +=
          body.is_object() && body.value("Direction", "") == Tunnel::Client::TunnelClient::DirectionClient;
    }
    return count;
  }

  std::optional<std::string> ReceiverKeyId() const {
    const auto& receiver = context_->TunnelClient()->ReceiverAsym();
    return receiver ? std::optional(receiver->KeyId()) : std::nullopt;
  }

  static Step Reply(PhoneReply reply) {
    return [reply](ScriptedPhone&, const MsgHelper&) { return std::optional(reply); };
  }
  static Step Silent() {
    return [](ScriptedPhone&, const MsgHelper&) { return std::optional<PhoneReply>(); };
  }
  static Step Pairs() {
    return [](ScriptedPhone& phone, const MsgHelper&) {
      return std::optional(phone.PairingRequest(phone.pairingCode));
    };
  }
  // Asks the desktop to use the phone's key of that index and decrypts with it from then on.
  static Step SwitchesTo(std::size_t keyIndex) {
    return [keyIndex](ScriptedPhone& phone, const MsgHelper&) {
      phone.UseKey(keyIndex);
      return std::optional(ScriptedPhone::SwitchTo(phone.Key(keyIndex).KeyId()));
    };
  }
  static Step Answers(Tavri::Proto::KeyOpResponse response = Tavri::Proto::KeyOpResponse()) {
    return Reply(ScriptedPhone::Payload(response));
  }

  ScriptedUserInteraction::InputAnswer TypesPhoneCode() {
    return ScriptedUserInteraction::TypesFrom([this] { return phone_.pairingCode; });
  }

  Testing::RelayDouble relay_;
  ScriptedPhone phone_;
  std::shared_ptr<RecordingKeyStore> store_ = std::make_shared<RecordingKeyStore>();
  ScriptedUserInteraction ui_;
  std::unique_ptr<ClientContext> context_;
  std::vector<Step> steps_;
  QTimer relayTimer_;
};

}  // namespace Tavri::Client::Context::TestDoubles

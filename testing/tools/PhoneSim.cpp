/*
 * Acts as a phone steered by text lines, which pass through a queue to HandleLine; there they
 * answer a waiting approval, start serving a QR command or quit. ServeAsync polls the phone double
 * turn by turn, and the double calls back for the approval and for the key operation. Raising
 * generation_ tells a running coroutine that it is out of date, and serveEnded_ tells StopServing
 * that the coroutine has let go of phone_. Everything runs on the Qt event loop, which StopServing
 * also turns by itself while it waits.
 */
#include "testing/tools/PhoneSim.h"

#include <chrono>
#include <iostream>
#include <map>
#include <utility>

#include <qcoro/qcorotimer.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include "common/crypto/RandomValues.h"
#include "common/proto/ProtoBase.h"
#include "proto/KeyOp.pb.h"
#include "tunnel/TunnelMessageType.h"

namespace Tavri::Testing {

namespace {

using Tunnel::Client::TunnelMessageType;

void Say(const std::string& line) { std::cout << line << std::endl; }

// The map sorts by operation name, not by request order. Three items of which two share an
// operation give "3 item(s)", then one entry with x2 and one with x1.
std::string Summary(const Tavri::Proto::KeyOpRequest& request) {
  std::map<std::string, int> operations;
  for (const auto& item : request.items()) {
    ++operations[Vorkel::Common::Proto::EnumText(item.key_op())];
  }
  std::string text = std::to_string(request.items_size()) + " item(s) for '" + request.app_name() + "':";
  for (const auto& [operation, count] : operations) {
    text += " " + operation + " x" + std::to_string(count);
  }
  return text;
}

constexpr std::string_view DeclinedText = "The request was declined on the phone.";

// Other spellings do not count: "Yes" is reported as unknown input.
bool IsYes(const std::string& word) { return word == "y" || word == "yes" || word == "Y" || word == "YES"; }
bool IsNo(const std::string& word) { return word == "n" || word == "no" || word == "N" || word == "NO"; }

}  // namespace

// keys_ is built on the key from state_, so the state must load first. The pairing code is drawn
// once and stays the same for each QR code of this run.
PhoneSim::PhoneSim(Options options)
    : options_(std::move(options)),
      state_(PhoneState::LoadOrCreate(options_.stateFolder)),
      keys_(state_.kek),
      pairingCode_(Vorkel::Common::Crypto::CryptoUtils::GetRandomLowercaseLetters(6)) {}

PhoneSim::~PhoneSim() { StopServing(); }

void PhoneSim::Start() {
  Say("PHONE READY key " + state_.key.KeyId() +
      (state_.created ? " (new phone)" : " (kept from an earlier run)") + " in " +
      options_.stateFolder.string());
  input_ = std::make_unique<StdinLines>([this](std::string line) { TakeLine(std::move(line)); },
                                        [] { QCoreApplication::quit(); });
}

void PhoneSim::TakeLine(std::string line) {
  waitingLines_.push_back(std::move(line));
  // StopServing turns the event loop, so a line can arrive while another is being handled. The
  // inner call then just queues it: a "y" that comes during "qr B" is handled after ReadQr has
  // returned, and a second StopServing cannot start inside the first.
  if (handlingLine_) {
    return;
  }
  handlingLine_ = true;
  while (!waitingLines_.empty()) {
    std::string next = std::move(waitingLines_.front());
    waitingLines_.pop_front();
    HandleLine(std::move(next));
  }
  handlingLine_ = false;
}

void PhoneSim::HandleLine(std::string line) {
  // Only the first space splits: "qr a b" gives the word "qr" and the rest "a b". A line that
  // begins with a space has an empty word and is ignored.
  const std::size_t space = line.find(' ');
  const std::string word = line.substr(0, space);
  const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
  if (word.empty()) {
    return;
  }
  if (approval_.IsPending() && (IsYes(word) || IsNo(word))) {
    approval_.Continue(word);
  } else if (IsYes(word) || IsNo(word)) {
    Say("PHONE ERROR there is no request to approve");
  } else if (word == "qr") {
    ReadQr(rest);
  } else if (word == "quit") {
    QCoreApplication::quit();
  } else {
    Say("PHONE ERROR unknown input '" + word + "': give 'qr <text>', 'y', 'n' or 'quit'");
  }
}

void PhoneSim::ReadQr(const std::string& text) {
  // Must come first, because assigning phone_ below destroys the phone that an earlier coroutine
  // may still use.
  StopServing();
  PhoneDouble::Options options;
  options.appName = "phone-sim";
  // Long polls: the desktop's user may take a while to type the pairing code.
  options.pollTimeoutMs = 30000;
  options.key = state_.key;
  phone_ = std::make_unique<PhoneDouble>(options);
  phone_->SetPairingCode(pairingCode_);
  phone_->SetKeyOpHandler(
      [this](const Tavri::Proto::KeyOpRequest& request) { return keys_.Answer(request); });
  phone_->SetApprovalHandler(
      [this](const Tavri::Proto::KeyOpRequest& request) { return ApproveAsync(request); });
  if (std::optional<std::string> error = phone_->ReadQrCommand(text)) {
    Say("QR ERROR " + *error);
    // serveEnded_ is still true here, so the next StopServing has nothing to wait for.
    phone_.reset();
    return;
  }
  Say("QR READ command " + phone_->Command());
  // Cleared before the call, because the task runs at once up to its first suspension. Cleared
  // afterwards, it could overwrite the end that the coroutine had already reported, and
  // StopServing would then wait for ever.
  serveEnded_ = false;
  serving_.emplace(ServeAsync(++generation_));
}

void PhoneSim::StopServing() {
  // The first QR code is served as generation 2: one step here, one in ReadQr. The next stop makes
  // it 3, so the old coroutine sees 3 against its own 2 and leaves its loop instead of polling
  // again.
  ++generation_;
  // The coroutine may be held up in ApproveAsync rather than in a poll, so that wait is ended as
  // well.
  approval_.Cancel();
  // The serving coroutine refers to the phone, so it must have ended before the phone may go.
  while (!serveEnded_) {
    if (phone_) {
      // Repeated on each round, since the coroutine may have begun another request after the last
      // cancel.
      phone_->Client().CancelRequest();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
  serving_.reset();
}

QCoro::Task<void> PhoneSim::ServeAsync(std::uint64_t generation) {
  // One QR command: pairing, when the desktop asks for it, then one key-operation request.
  while (generation == generation_) {
    QElapsedTimer polling;
    polling.start();
    const PhoneTurn turn = co_await phone_->AnswerNextAsync();
    // The run may have been stopped during the wait; its late turn is dropped without a report.
    if (generation != generation_) {
      break;
    }
    Report(turn);
    if (turn.answerKind == TunnelMessageType::Payload ||
        turn.answerKind == TunnelMessageType::SwitchRejected) {
      break;
    }
    // A relay that cannot be reached fails at once; keep trying, but not in a tight loop.
    if (turn.receivedKind.empty() && polling.elapsed() < 1000) {
      co_await QCoro::sleepFor(std::chrono::seconds(1));
    }
  }
  // Must stay the last statement: once it is set, StopServing may let the phone go.
  serveEnded_ = true;
}

QCoro::Task<std::optional<std::string>> PhoneSim::ApproveAsync(const Tavri::Proto::KeyOpRequest& request) {
  const int number = ++requestNumber_;
  if (options_.approveAll) {
    Say("APPROVED #" + std::to_string(number) + " " + Summary(request) + " (all are approved)");
    co_return std::nullopt;
  }
  Say("APPROVE? #" + std::to_string(number) + " " + Summary(request) + " [y/n]");
  const auto answer = co_await approval_.WaitAsync();
  // Only a successful answer with a yes word approves. A cancelled wait or a missing text becomes
  // a refusal.
  const bool approved =
      answer.IsSuccess() && answer.Data() && IsYes(answer.Data()->StringValue().value_or(""));
  Say((approved ? "APPROVED #" : "REFUSED #") + std::to_string(number));
  if (approved) {
    co_return std::nullopt;
  }
  // A returned text declines and is the reason given; an empty optional approves.
  co_return std::string(DeclinedText);
}

void PhoneSim::Report(const PhoneTurn& turn) {
  if (turn.receivedKind.empty()) {
    // Nothing arrived within a poll: the desktop has not sent anything yet, or the relay is away.
    if (!turn.error.empty()) {
      std::cerr << "phone: " << turn.error << std::endl;
    }
    return;
  }
  if (!turn.error.empty()) {
    Say("PHONE ERROR " + turn.error);
  }
  if (turn.answerKind == TunnelMessageType::PairingRequestByMa) {
    Say("PAIRING CODE " + pairingCode_ + "  (type it into the app's QR dialog)");
  }
  // A payload that could not be sent takes this branch, so ANSWERED is not printed for it.
  if (turn.answerResult && turn.answerResult->IsError()) {
    Say("PHONE ERROR the answer was not sent: " + turn.answerResult->Message().value_or(""));
  } else if (turn.answerKind == TunnelMessageType::Payload) {
    // ApproveAsync raised the number during this same turn. A declined request is answered too, so
    // this line can follow REFUSED.
    Say("ANSWERED #" + std::to_string(requestNumber_));
  }
}

}  // namespace Tavri::Testing

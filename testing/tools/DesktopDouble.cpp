/*
 * Runs one key-operation request through a real client context and stands in as that context's
 * user interface. RunAsync builds the request, awaits the answer and judges it, while the
 * interface overrides turn each step into a line on standard output. Lines from standard input
 * come back through HandleLine, which completes or cancels the prompt that GetUserInputAsync waits
 * on. Both directions meet in input_, so a code typed in the terminal reaches the waiting session.
 */
#include "testing/tools/DesktopDouble.h"

#include <iostream>
#include <stdexcept>

#include "common/proto/ProtoBase.h"
#include "proto/KeyOp.pb.h"
#include "proto/KeyOpResponseItem.pb.h"
#include "testing/tools/QrPng.h"
#include "tunnel/FileAsymKeyItemProvider.h"

namespace Tavri::Testing {

namespace {

using Vorkel::Common::Proto::ProtoBase;

// std::endl flushes every line, so a test reading through a pipe sees it at once, not when the
// buffer fills.
void Say(const std::string& line) { std::cout << line << std::endl; }

constexpr const char* AssociatedData = "end-to-end harness";

// An earlier answer is turned round here: the wrapped key and associated data that it calls new go
// back as the old ones.
Tavri::Proto::KeyOpRequest RequestFor(const std::optional<Tavri::Proto::KeyOpResponseItem>& made) {
  Tavri::Proto::KeyOpRequest request;
  request.set_app_name("desktop-double");
  auto* item = request.add_items();
  if (!made) {
    item->set_key_op(Tavri::Proto::KEY_OP_NEW_KEY);
    item->set_new_associated_data_bytes(AssociatedData);
    item->set_new_top_level_key(1);
    return request;
  }
  item->set_key_op(Tavri::Proto::KEY_OP_UNWRAP_KEY);
  item->set_identity_data_bytes(made->identity_data_bytes());
  item->set_old_associated_data_bytes(made->new_associated_data_bytes());
  *item->mutable_old_wrapped_key() = made->new_wrapped_key();
  return request;
}

}  // namespace

// lines_ is declared last, so it is built after, and destroyed before, the prompt and context that
// its callbacks use.
DesktopDouble::DesktopDouble(const std::string& relayAddress, const std::filesystem::path& keyFolder,
                             std::optional<std::filesystem::path> qrPng)
    : qrPng_(std::move(qrPng)),
      context_(std::make_unique<Tavri::Client::Context::ClientContext>(
          "desktop-double", this, std::make_shared<Tunnel::Client::FileAsymKeyItemProvider>(keyFolder),
          nullptr)),
      lines_([this](std::string line) { HandleLine(line); }, [this] { input_.Cancel(); }) {
  const auto domain = context_->InitDomain(relayAddress);
  if (domain.IsError()) {
    throw std::runtime_error("The relay address cannot be used: " + domain.Message().value_or(""));
  }
}

QCoro::Task<bool> DesktopDouble::RunAsync(std::optional<std::string> newKeyAnswer) {
  std::optional<Tavri::Proto::KeyOpResponseItem> made;
  if (newKeyAnswer) {
    made = ProtoBase::CreateFromBase64<Tavri::Proto::KeyOpResponseItem>(*newKeyAnswer);
    if (!made) {
      Say("RESULT ERROR the answer to unwrap is empty");
      co_return false;
    }
  }
  const auto result = co_await context_->KeyOpAsync(RequestFor(made));
  if (result.IsError()) {
    Say("RESULT ERROR " + result.Message().value_or(""));
    co_return false;
  }
  // The request holds one item, so its answer must as well; the count also keeps items(0) below in
  // range.
  if (result.Data()->items_size() != 1) {
    Say("RESULT ERROR the phone's answer holds no usable item");
    co_return false;
  }
  // The exchange can succeed while the item itself carries a refusal, so its own text is checked
  // too.
  if (!result.Data()->items(0).error_message().empty()) {
    Say("RESULT ERROR the phone did not do it: " + result.Data()->items(0).error_message());
    co_return false;
  }
  const auto& item = result.Data()->items(0);
  if (made && !ProtoBase::Equals(item.old_unwrapped_key(), made->new_unwrapped_key())) {
    Say("RESULT ERROR the unwrapped key is not the key that was made");
    co_return false;
  }
  // An unwrap prints the earlier answer again, not its own, so the text after OK can be given to
  // another unwrap in both cases.
  Say("RESULT OK " + ProtoBase::GetBase64String(made ? *made : item));
  co_return true;
}

void DesktopDouble::SetTunnelServiceUri(const std::string& tunnelServiceUri) {
  Say("URI " + tunnelServiceUri);
}

QCoro::Task<> DesktopDouble::ShowQrCodeWindowAsync(std::string, std::string qrText) {
  // The image is written before its line is reported, so a test that waits for the line finds the
  // file.
  if (qrPng_) {
    WriteQrPng(qrText, *qrPng_);
    Say("QR-PNG " + qrPng_->string());
  }
  Say("QR " + qrText);
  co_return;
}

QCoro::Task<DesktopDouble::InputResult> DesktopDouble::GetUserInputAsync(std::string prompt) {
  Say("CODE? " + prompt);
  co_return co_await input_.WaitAsync();
}

void DesktopDouble::HideQrCodeWindow(const std::string&) { Say("HIDE"); }

void DesktopDouble::HandleLine(const std::string& line) {
  if (line == "cancel") {
    // The window's cancel action: the prompt ends without text and the relay request is cancelled.
    input_.Cancel();
    context_->CancelQrCodePolling();
    Say("HIDE");
    return;
  }
  // Anything but the cancel word counts as the prompt's text, so a line that comes too early or
  // twice ends up here.
  if (!input_.Continue(line)) {
    Say("DESKTOP ERROR no prompt is waiting");
  }
}

}  // namespace Tavri::Testing

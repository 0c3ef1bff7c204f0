#include <utility>

#include "common/crypto/Secret.h"
#include "common/proto/Errors.h"
#include "proto/Decoders.h"
#include "session/ClientContext.h"
#include "session/SessionProtocol.h"
#include "session/SessionTexts.h"

namespace Tavri::Client::Context {

namespace Proto = Vorkel::Common::Proto;

QCoro::Task<ClientContext::MessageResult> ClientContext::ExecuteQrCommandAsync(
    std::string command, const google::protobuf::MessageLite& request) {
  qrCommandStatus_ = Tavri::Client::Context::QrCommandStatus::Started;
  RelayClient& client = RequireTunnelClient();
  client.InitClientApplication();
  if (payloadCount_ == 0) {
    InitClientApplicationWithMostRecentReceiverKey();
  }
  RequireUI().SetTunnelServiceUri(client.BaseUrl().value_or(""));
  // The text carries the session key: this copy is wiped when the command ends; the window is handed its own.
  const Vorkel::Common::Crypto::Secret<std::string> qrText = client.GetQrString(command);
  co_await RequireUI().ShowQrCodeWindowAsync(std::string(SessionTexts::QrWindowTitle), *qrText);
  MessageResult result;
  try {
    result = co_await MainFlowAsync(request);
  } catch (...) {
    // A window left open would keep asking the user to scan a code that nothing listens to any more.
    RequireUI().HideQrCodeWindow(std::string());
    throw;
  }
  RequireUI().HideQrCodeWindow(std::string());
  co_return result;
}

QCoro::Task<ClientContext::KeyOpResult> ClientContext::KeyOpAsync(Tavri::Proto::KeyOpRequest request) {
  const MessageResult result =
      co_await ExecuteQrCommandAsync(std::string(SessionProtocol::KeyOpCommand), request);
  if (result.IsError()) {
    co_return ErrorResponse<Tavri::Proto::KeyOpResponse>(result.Message());
  }
  KeyOpResult answer;
  try {
    answer.SetData(Tavri::Proto::CreateFromByteString<Tavri::Proto::KeyOpResponse>(
        result.Data().value_or(Proto::TypedMessage{}).message_bytes()));
  } catch (const Vorkel::Common::ParseError&) {
    co_return ErrorResponse<Tavri::Proto::KeyOpResponse>(std::string(SessionTexts::UnreadableKeyOpResponse));
  }
  co_return answer;
}

}  // namespace Tavri::Client::Context

/*
 * Maps each field of the command text to its key in the base class's pair list, which is the only
 * storage. A command is either read with Create or built with the setters, and the base class
 * turns the pairs into text.
 */
#include "tunnel/QrCommand.h"

#include <utility>

namespace Vorkel::Common::Data {

namespace QrKey = Tavri::Tunnel::Shared::TunnelProtocol::QrKey;

// Parse reports failure through the stored error and not by an exception of its own, so the
// command is returned in either case.
QrCommand QrCommand::Create(std::string_view text) {
  QrCommand command;
  command.Parse(text);
  return command;
}

// The getters return copies, and the empty text when the pair is missing; a missing field and an
// empty one look alike.
std::string QrCommand::QrVer() const { return GetParam(QrKey::QrVer); }
void QrCommand::SetQrVer(std::string value) { SetParam(QrKey::QrVer, std::move(value)); }
std::string QrCommand::Cmd() const { return GetParam(QrKey::Cmd); }
void QrCommand::SetCmd(std::string value) { SetParam(QrKey::Cmd, std::move(value)); }
std::string QrCommand::Server() const { return GetParam(QrKey::Server); }
void QrCommand::SetServer(std::string value) { SetParam(QrKey::Server, std::move(value)); }
std::string QrCommand::ClientPubHash() const { return GetParam(QrKey::ClientPubHash); }
void QrCommand::SetClientPubHash(std::string value) { SetParam(QrKey::ClientPubHash, std::move(value)); }
std::string QrCommand::SessionKey() const { return GetParam(QrKey::SessionKey); }
void QrCommand::SetSessionKey(std::string value) { SetParam(QrKey::SessionKey, std::move(value)); }
std::string QrCommand::ClientProtocolVersion() const { return GetParam(QrKey::ClientProtocolVersion); }
void QrCommand::SetClientProtocolVersion(std::string value) {
  SetParam(QrKey::ClientProtocolVersion, std::move(value));
}
std::string QrCommand::App() const { return GetParam(QrKey::App); }
void QrCommand::SetApp(std::string value) { SetParam(QrKey::App, std::move(value)); }
std::string QrCommand::ClientPub() const { return GetParam(QrKey::ClientPub); }
void QrCommand::SetClientPub(std::string value) { SetParam(QrKey::ClientPub, std::move(value)); }

}  // namespace Vorkel::Common::Data

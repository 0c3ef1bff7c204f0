#pragma once

#include <string>
#include <string_view>

#include "tunnel/QrKeyValueBase.h"

namespace Vorkel::Common::Data {

// The text in the QR code with which the desktop asks the phone for a command: where the relay is, which
// tunnel to use and which session key protects the messages.
class QrCommand : public QrKeyValueBase {
 public:
  // Also when the text cannot be read; the caller tests IsValidCmd.
  static QrCommand Create(std::string_view text);

  bool IsValidCmd() const { return IsValid(); }

  std::string QrVer() const;
  void SetQrVer(std::string value);
  std::string Cmd() const;
  void SetCmd(std::string value);
  std::string Server() const;
  void SetServer(std::string value);
  std::string ClientPubHash() const;
  void SetClientPubHash(std::string value);
  // Standard base64 of the whole encoded session key record.
  std::string SessionKey() const;
  void SetSessionKey(std::string value);
  std::string ClientProtocolVersion() const;
  void SetClientProtocolVersion(std::string value);
  std::string App() const;
  void SetApp(std::string value);
  std::string ClientPub() const;
  void SetClientPub(std::string value);
};

}  // namespace Vorkel::Common::Data

/*
 * Hands protobuf's log lines to a Qt logging category, shortened and at a matching severity.
 */
#include "common/client/ProtobufLogRouting.h"

#include <google/protobuf/stubs/logging.h>

#include <mutex>
#include <string>

#include <QString>

#include "common/client/OutsideText.h"

namespace Vorkel::Common::Client {

Q_LOGGING_CATEGORY(ProtobufLog, "vorkel.protobuf")

namespace {

constexpr std::size_t MaxLineCharacters = 300;

// Protobuf also passes a source file and line, which are dropped.
void Route(google::protobuf::LogLevel level, const char*, int, const std::string& message) {
  const QString line = QString::fromStdString(OutsideText::Prefix(message, MaxLineCharacters));
  switch (level) {
    case google::protobuf::LOGLEVEL_INFO:
      qCInfo(ProtobufLog).noquote() << line;
      break;
    case google::protobuf::LOGLEVEL_WARNING:
      qCWarning(ProtobufLog).noquote() << line;
      break;
    // Takes the levels above warning, error and fatal alike.
    default:
      qCCritical(ProtobufLog).noquote() << line;
      break;
  }
}

}  // namespace

void ProtobufLogRouting::Install() {
  // Callers on several threads may arrive together; call_once lets one set the handler while the
  // others wait.
  static std::once_flag installed;
  std::call_once(installed, [] { google::protobuf::SetLogHandler(Route); });
}

}  // namespace Vorkel::Common::Client

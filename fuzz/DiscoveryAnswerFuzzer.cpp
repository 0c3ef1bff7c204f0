#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include <QByteArray>
#include <QString>

#include "common/client/DiscoveryAnswer.h"

using Tavri::Discovery::Client::DiscoveryAnswer;

// The input is a Content-Type value, a line break, then the body; without a line break there is no
// Content-Type at all.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qsizetype lineEnd = input.indexOf('\n');
  const std::optional<QByteArray> contentType =
      lineEnd < 0 ? std::nullopt : std::optional(input.left(lineEnd));
  const QByteArray body = lineEnd < 0 ? input : input.mid(lineEnd + 1);
  std::string uri;
  try {
    uri = DiscoveryAnswer::ServiceUri(contentType, body);
  } catch (const std::exception& failure) {
    // The error quotes the character set's name: only its start.
    if (std::string(failure.what()).size() > 300) {
      std::fprintf(stderr, "FINDING: an error text of %zu characters\n", std::string(failure.what()).size());
      std::abort();
    }
    return 0;
  }
  // Whatever the declared character set, the address is handed on as UTF-8.
  const QByteArray bytes = QByteArray::fromStdString(uri);
  if (QString::fromUtf8(bytes).toUtf8() != bytes) {
    std::fprintf(stderr, "FINDING: the decoded address is not UTF-8\n");
    std::abort();
  }
  return 0;
}

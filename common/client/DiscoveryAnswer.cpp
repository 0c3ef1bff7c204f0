/*
 * Turns the raw bytes of a discovery answer into text. The character set is taken from the
 * Content-Type value first, then a decoder is made for it and the body is converted to UTF-8.
 */
#include "common/client/DiscoveryAnswer.h"

#include <QList>
#include <QString>
#include <QStringDecoder>

#include "common/client/OutsideText.h"
#include "common/proto/Errors.h"

namespace Tavri::Discovery::Client {

namespace {

// The character set named by a Content-Type value, or none.
std::optional<QByteArray> DeclaredCharset(const QByteArray& contentType) {
  for (const QByteArray& parameter : contentType.split(';')) {
    const QByteArray trimmed = parameter.trimmed();
    // Lower case serves the comparison only. The name is cut from the original after the 8
    // characters of "charset=", so charset="utf-8" yields utf-8 without its quotes.
    if (trimmed.toLower().startsWith("charset=")) {
      QByteArray charset = trimmed.mid(8).trimmed();
      if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"')) {
        charset = charset.mid(1, charset.size() - 2);
      }
      return charset;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string DiscoveryAnswer::ServiceUri(const std::optional<QByteArray>& contentType,
                                        const QByteArray& body) {
  const std::optional<QByteArray> charset = contentType ? DeclaredCharset(*contentType) : std::nullopt;
  QStringDecoder decoder(charset ? charset->constData() : "UTF-8");
  // UTF-8 is always known to the decoder, so this branch implies a declared character set and
  // charset can be dereferenced.
  if (!decoder.isValid()) {
    throw Vorkel::Common::ArgumentError("The discovery answer uses the unknown character set '" +
                                        Vorkel::Common::Client::OutsideText::Prefix(charset->toStdString()) +
                                        "'");
  }
  // decode returns a lazy proxy; naming QString as the type makes the conversion happen here.
  const QString text = decoder.decode(body);
  return text.toStdString();
}

}  // namespace Tavri::Discovery::Client

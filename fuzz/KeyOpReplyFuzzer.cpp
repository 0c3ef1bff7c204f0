#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include <QByteArray>
#include <QString>

#include "RecordFuzzing.h"
#include "common/crypto/RandomValues.h"
#include "proto/IdentityData.pb.h"
#include "proto/KeyOpResponse.pb.h"
#include "proto/KeyOpResponseItem.h"

namespace Fuzz = Vorkel::Common::Fuzz;
namespace Records = Tavri::Proto::Records;

// The input is the phone's key-operation reply, as the desktop reads it: the whole reply, then each item on
// its own, an error item by its reason, any other by the records it carries.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto reply = Fuzz::ReadStableRecord<Tavri::Proto::KeyOpResponse>(std::span(data, size));
  if (!reply) return 0;
  for (const auto& item : reply->items()) {
    if (Records::KeyOpResponseItem::IsError(item)) {
      // The reason is shown: whatever its bytes, as UTF-8.
      const std::string reason = Vorkel::Common::Crypto::CryptoUtils::GetUtfStringFromBytes(
          Vorkel::Common::AsBytes(item.error_message()));
      const QByteArray bytes = QByteArray::fromStdString(reason);
      if (QString::fromUtf8(bytes).toUtf8() != bytes)
        Fuzz::ReportFinding("an error reason is shown as non-UTF-8");
      continue;
    }
    static_cast<void>(
        Fuzz::ReadStableRecord<Tavri::Proto::IdentityData>(Records::KeyOpResponseItem::IdBytes(item)));
    static_cast<void>(Records::KeyOpResponseItem::NewAdIdBytes(item));
  }
  return 0;
}

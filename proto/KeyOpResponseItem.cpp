/*
 * Reads one key-operation reply item: copies its byte fields out as byte arrays and judges from
 * its error message whether the item was refused. It keeps no state, so the calls can come in any
 * order.
 */
#include "proto/KeyOpResponseItem.h"

#include "common/proto/UnicodeText.h"
#include "common/proto/Utils.h"

namespace Tavri::Proto::Records {

using Vorkel::Common::AsBytes;
using Vorkel::Common::Bytes;

Bytes KeyOpResponseItem::IdBytes(const Proto::KeyOpResponseItem& item) {
  const auto bytes = AsBytes(item.identity_data_bytes());
  return Bytes(bytes.begin(), bytes.end());
}

Bytes KeyOpResponseItem::NewAdBytes(const Proto::KeyOpResponseItem& item) {
  const auto bytes = AsBytes(item.new_associated_data_bytes());
  return Bytes(bytes.begin(), bytes.end());
}

Bytes KeyOpResponseItem::NewAdIdBytes(const Proto::KeyOpResponseItem& item) {
  return Vorkel::Common::Proto::Utils::Combine(AsBytes(item.new_associated_data_bytes()),
                                               AsBytes(item.identity_data_bytes()));
}

// Only white space counts as blank: an empty message gives false, while a zero-width space or a
// single NUL character gives true.
bool KeyOpResponseItem::IsError(const Proto::KeyOpResponseItem& item) {
  return !Vorkel::Common::UnicodeText::IsBlank(item.error_message());
}

}  // namespace Tavri::Proto::Records

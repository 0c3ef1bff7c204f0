/*
 * Reads a response item: whether it reports an error, and its identity data and new associated
 * data as byte vectors, apart or joined. The functions keep no state and leave the item unchanged.
 */
#include "platform_proto/op_api/OpResponseItem.h"

#include "common/proto/UnicodeText.h"
#include "common/proto/Utils.h"

namespace Vorkel::Proto::OpApi::Records {

using Common::AsBytes;
using Common::Bytes;

bool OpResponseItem::IsError(const OpApi::OpResponseItem& item) {
  return !Common::UnicodeText::IsBlank(item.error_message());
}

Bytes OpResponseItem::IdBytes(const OpApi::OpResponseItem& item) {
  const auto bytes = AsBytes(item.identity_data_bytes());
  return Bytes(bytes.begin(), bytes.end());
}

Bytes OpResponseItem::NewAdBytes(const OpApi::OpResponseItem& item) {
  const auto bytes = AsBytes(item.new_associated_data_bytes());
  return Bytes(bytes.begin(), bytes.end());
}

// The argument order fixes the layout: associated data 01 02 and identity data 03 give 01 02 03,
// and an empty field adds nothing.
Bytes OpResponseItem::NewAdIdBytes(const OpApi::OpResponseItem& item) {
  return Common::Proto::Utils::Combine(AsBytes(item.new_associated_data_bytes()),
                                       AsBytes(item.identity_data_bytes()));
}

}  // namespace Vorkel::Proto::OpApi::Records

/*
 * Builds the request items sent to the phone, one function per kind of operation, and reads back
 * the byte strings derived from an item. A new key item is filled from the arguments alone. Unwrap
 * and update items start from FromEnvelope, which copies what the envelope stores, and then add
 * their own flags and data.
 */
#include "proto/KeyOpRequestItem.h"

#include "common/proto/Errors.h"
#include "common/proto/ProtoBase.h"
#include "common/proto/Utils.h"
#include "proto/AssociatedData2.h"
#include "proto/TavriEnvelope.h"

namespace Tavri::Proto::Records {

using Vorkel::Common::AsBytes;
using Vorkel::Common::Bytes;

namespace {

Proto::KeyOpRequestItem FromEnvelope(int32_t index, KeyOp keyOp, const Proto::TavriEnvelope& envelope) {
  Proto::KeyOpRequestItem item;
  item.set_index(index);
  item.set_key_op(keyOp);
  item.set_identity_data_bytes(envelope.identity_data_bytes());
  item.set_old_associated_data_bytes(envelope.associated_data_bytes());
  // Calling mutable_old_wrapped_key creates the field, so without this check an envelope that has
  // no wrapped key would yield an item with an empty one instead of none.
  if (envelope.has_encrypted_dek()) *item.mutable_old_wrapped_key() = envelope.encrypted_dek();
  return item;
}

}  // namespace

Proto::KeyOpRequestItem KeyOpRequestItem::CreateNewKey(int32_t index,
                                                       const Proto::AssociatedData2& associatedData,
                                                       bool topLevelKey, std::span<const uint8_t> newDekId) {
  Proto::KeyOpRequestItem item;
  item.set_index(index);
  item.set_key_op(KEY_OP_NEW_KEY);
  // An empty id is set as an empty string, not refused.
  item.set_new_dek_id(std::string(Vorkel::Common::AsStringView(newDekId)));
  item.set_new_associated_data_bytes(Vorkel::Common::Proto::ProtoBase::GetByteString(associatedData));
  // The field is a number, so the flag is written as 1 or 0. No other function here sets it.
  item.set_new_top_level_key(topLevelKey ? 1 : 0);
  item.set_new_key_request(true);
  return item;
}

Proto::KeyOpRequestItem KeyOpRequestItem::CreateUnwrapKey(int32_t index,
                                                          const Proto::TavriEnvelope& envelope) {
  auto item = FromEnvelope(index, KEY_OP_UNWRAP_KEY, envelope);
  item.set_old_key_request(true);
  return item;
}

Proto::KeyOpRequestItem KeyOpRequestItem::CreateUpdate(int32_t index, const Proto::TavriEnvelope& envelope,
                                                       Proto::AssociatedData2 currentAssociatedData,
                                                       bool oldKeyRequest, bool newKeyRequest) {
  // All-default associated data is stored as no bytes at all; it carries over nothing.
  const auto stored = TavriEnvelope::GetAssociatedData2(envelope).value_or(Proto::AssociatedData2());
  // The parameter is the function's own copy, so the caller's record stays unchanged. This has to
  // happen before the record is encoded below: with a stored name of stored-kek and a current one
  // of current-kek, the item must carry stored-kek.
  AssociatedData2::CopyCarriedOverFields(currentAssociatedData, stored);
  // Either flag selects the replace operation. With both false, the item changes the associated
  // data alone.
  const bool wantsKey = oldKeyRequest || newKeyRequest;
  auto item = FromEnvelope(index, wantsKey ? KEY_OP_REPLACE_KEY : KEY_OP_UPDATE_ASSOCIATED_DATA, envelope);
  item.set_old_key_request(oldKeyRequest);
  item.set_new_associated_data_bytes(Vorkel::Common::Proto::ProtoBase::GetByteString(currentAssociatedData));
  item.set_new_key_request(newKeyRequest);
  return item;
}

Bytes KeyOpRequestItem::IdBytes(const Proto::KeyOpRequestItem& item) {
  // AsBytes gives a view into the item's string; the returned copy stays valid after the item
  // changes or is destroyed.
  const auto bytes = AsBytes(item.identity_data_bytes());
  return Bytes(bytes.begin(), bytes.end());
}

Bytes KeyOpRequestItem::OldAdBytes(const Proto::KeyOpRequestItem& item) {
  const auto bytes = AsBytes(item.old_associated_data_bytes());
  return Bytes(bytes.begin(), bytes.end());
}

Bytes KeyOpRequestItem::OldAdIdBytes(const Proto::KeyOpRequestItem& item) {
  // The two parts are joined in this order with nothing between them: 01 02 and 03 give 01 02 03.
  // Both empty gives an empty result.
  return Vorkel::Common::Proto::Utils::Combine(AsBytes(item.old_associated_data_bytes()),
                                               AsBytes(item.identity_data_bytes()));
}

}  // namespace Tavri::Proto::Records

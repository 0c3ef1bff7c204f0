#pragma once

#include <cstdint>
#include <span>

#include "common/proto/Base64.h"
#include "proto/AssociatedData2.pb.h"
#include "proto/KeyOpRequestItem.pb.h"
#include "proto/TavriEnvelope.pb.h"

namespace Tavri::Proto::Records {

// The request items by operation. The index is the envelope's position in the caller's list; the phone's
// reply item carries it back. Envelope fields are sent as the exact bytes stored, since the phone
// authenticates them.
struct KeyOpRequestItem {
  // A new data key for a folder key (topLevelKey) or a secret, bound to the given associated data. An empty
  // data key id leaves the choice of id to the phone.
  static Proto::KeyOpRequestItem CreateNewKey(int32_t index, const Proto::AssociatedData2& associatedData,
                                              bool topLevelKey, std::span<const uint8_t> newDekId = {});

  // The plaintext of the envelope's data key.
  static Proto::KeyOpRequestItem CreateUnwrapKey(int32_t index, const Proto::TavriEnvelope& envelope);

  // Rewraps the envelope's data key under the item's current associated data, which keeps the stored
  // key-encryption key name. A plaintext key (oldKeyRequest) or a new key (newKeyRequest) makes it a
  // ReplaceKey item, else it is an UpdateAssociatedData item. An envelope without associated data is an
  // ArgumentError: there is no key-encryption key name to keep.
  static Proto::KeyOpRequestItem CreateUpdate(int32_t index, const Proto::TavriEnvelope& envelope,
                                              Proto::AssociatedData2 currentAssociatedData,
                                              bool oldKeyRequest, bool newKeyRequest);

  // Fresh copies: changing them does not change the item.
  static Vorkel::Common::Bytes IdBytes(const Proto::KeyOpRequestItem& item);
  static Vorkel::Common::Bytes OldAdBytes(const Proto::KeyOpRequestItem& item);
  // The old associated data followed by the identity data, as an envelope's AdIdBytes.
  static Vorkel::Common::Bytes OldAdIdBytes(const Proto::KeyOpRequestItem& item);
};

}  // namespace Tavri::Proto::Records

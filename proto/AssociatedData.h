#pragma once

#include "proto/AssociatedData.pb.h"
#include "proto/AssociatedDataDek.pb.h"
#include "proto/AssociatedDataPayload.pb.h"

namespace Tavri::Proto::Records {

// The wrapper's type tag says which record its bytes hold; the getters do not look at it, so the caller picks
// the getter by the tag. Malformed bytes are a ParseError.
struct AssociatedData {
  static Proto::AssociatedData Create(const Proto::AssociatedDataDek& dek);
  static Proto::AssociatedData Create(const Proto::AssociatedDataPayload& payload);

  static Proto::AssociatedDataDek GetAssociatedDataDek(const Proto::AssociatedData& wrapper);
  static Proto::AssociatedDataPayload GetAssociatedDataPayload(const Proto::AssociatedData& wrapper);
};

}  // namespace Tavri::Proto::Records

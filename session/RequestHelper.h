#pragma once

#include "proto/KeyOp.pb.h"

namespace Tavri::Client::Context {

// Decides, for one item that is saved again, whether the phone must be asked and for which key operation.
// Assign the inputs, call Calculate, then read the results.
class RequestHelper {
 public:
  bool PayloadModified = false;
  bool AssociatedDataChanged = false;
  bool HasDek = false;
  bool GenerateNewDek = false;

  bool NeedsDekUnwrap = false;
  bool NeedsNewDek = false;
  bool NeedsAssociatedDataUpdate = false;

  void Calculate();

  bool NeedsMobileApp() const;
  // Also UpdateAssociatedData when nothing is needed; the phone is then not asked at all.
  Proto::KeyOp KeyOp() const;
};

}  // namespace Tavri::Client::Context

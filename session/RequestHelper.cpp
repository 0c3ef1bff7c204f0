/*
 * Works out from one item's changes whether its update needs the phone and by which operation.
 * Calculate must run first, since the two queries read its results.
 */
#include "session/RequestHelper.h"

namespace Tavri::Client::Context {

void RequestHelper::Calculate() {
  NeedsAssociatedDataUpdate = AssociatedDataChanged;
  NeedsNewDek = PayloadModified && GenerateNewDek;
  NeedsDekUnwrap = PayloadModified && !HasDek;
}

bool RequestHelper::NeedsMobileApp() const {
  return NeedsDekUnwrap || NeedsNewDek || NeedsAssociatedDataUpdate;
}

Proto::KeyOp RequestHelper::KeyOp() const {
  return NeedsDekUnwrap || NeedsNewDek ? Proto::KEY_OP_REPLACE_KEY : Proto::KEY_OP_UPDATE_ASSOCIATED_DATA;
}

}  // namespace Tavri::Client::Context

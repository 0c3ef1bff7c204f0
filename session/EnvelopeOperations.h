#pragma once

#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "common/client/ResponseModel.h"
#include "session/IKeyOperationRunner.h"
#include "session/WrapperBase.h"

namespace Tavri::Client::Context {

// Opens, protects and re-protects items held in wrappers. Each operation asks the phone at most once for its
// whole list (one key-operation request, one approval), records each item's outcome in the item's Result and
// returns one result for the list: a success, or an error naming how many items failed. A check that fails
// before the phone is asked (identity data, associated data) ends the operation with that item's error and
// sends nothing.
//
// A reply is checked before it changes anything: it must answer every item sent exactly once, and each
// answer must echo the requested operation and carry what that operation returns (a usable data key, the
// wrapped key, the associated data that was asked for, and for a new key identity data that this item
// accepts). Otherwise the item fails, or the whole operation when the reply names an item that was not sent.
// Payloads are encrypted and decrypted on a worker thread. The wrappers must outlive the operation and must
// not be touched while it runs.
class EnvelopeOperations {
 public:
  using Result = Vorkel::Common::Http::ResponseModel<>;

  EnvelopeOperations(IKeyOperationRunner& runner, std::string appName);

  // The phone unwraps each item's data key; the payloads are decrypted and set. Each wrapper needs its
  // envelope.
  QCoro::Task<Result> UnwrapPayload(std::vector<WrapperBase*> wrappers);
  QCoro::Task<Result> UnwrapPayload(WrapperBase& wrapper);

  // The phone makes a data key per item; each payload is encrypted under it in a new envelope. Each wrapper
  // needs its payload.
  QCoro::Task<Result> WrapNewPayload(std::vector<WrapperBase*> wrappers);
  QCoro::Task<Result> WrapNewPayload(WrapperBase& wrapper);

  // Saves items again: the phone is asked only for the items whose associated data changed or whose changed
  // payload needs a data key that is not held or a new one (RequestHelper); the others are re-encrypted
  // locally. Each wrapper needs its envelope, and its payload where IsPayloadModified is set.
  QCoro::Task<Result> WrapUpdatedPayload(std::vector<WrapperBase*> wrappers);
  QCoro::Task<Result> WrapUpdatedPayload(WrapperBase& wrapper);

 private:
  IKeyOperationRunner& runner_;
  std::string appName_;
};

}  // namespace Tavri::Client::Context

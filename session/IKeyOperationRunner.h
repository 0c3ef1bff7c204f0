#pragma once

#include <qcoro/qcorotask.h>

#include "common/client/HttpResponseModel.h"
#include "proto/KeyOpRequest.pb.h"
#include "proto/KeyOpResponse.pb.h"

namespace Tavri::Client::Context {

// Runs one key-operation request with the paired phone: one QR command, one approval, whatever the number of
// items. The approval session does it for real; tests put a fake in its place.
class IKeyOperationRunner {
 public:
  using KeyOpResult = Vorkel::Common::Http::HttpResponseModel<Tavri::Proto::KeyOpResponse>;

  virtual ~IKeyOperationRunner() = default;

  // An error result when the command to the phone failed; otherwise Data holds the phone's reply.
  virtual QCoro::Task<KeyOpResult> KeyOpAsync(Tavri::Proto::KeyOpRequest request) = 0;
};

}  // namespace Tavri::Client::Context

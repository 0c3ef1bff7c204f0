#pragma once

#include "session/ClientContext.h"
#include "session/IKeyOperationRunner.h"

namespace Tavri::Client::Context {

// The approval session as the runner of the envelope operations' key-operation requests.
class ClientContextKeyOperationRunner : public IKeyOperationRunner {
 public:
  explicit ClientContextKeyOperationRunner(ClientContext& context) : context_(context) {}

  QCoro::Task<KeyOpResult> KeyOpAsync(Tavri::Proto::KeyOpRequest request) override;

 private:
  ClientContext& context_;
};

}  // namespace Tavri::Client::Context

/*
 * Forwards each key operation to the ClientContext it was given, which must outlive the runner.
 */
#include "session/ClientContextKeyOperationRunner.h"

namespace Tavri::Client::Context {

QCoro::Task<IKeyOperationRunner::KeyOpResult> ClientContextKeyOperationRunner::KeyOpAsync(
    Tavri::Proto::KeyOpRequest request) {
  co_return co_await context_.KeyOpAsync(std::move(request));
}

}  // namespace Tavri::Client::Context

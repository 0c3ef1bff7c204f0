/*
 * Answers each GET on a loopback server from a table keyed by the exact request path, and logs the
 * path even when it ends in 404. The handler and the test's calls share table and log under one
 * mutex.
 */
#include "testing/DiscoveryServerDouble.h"

#include <optional>
#include <utility>

namespace Tavri::Testing {

DiscoveryServerDouble::DiscoveryServerDouble() {
  server_.Routes().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    std::optional<DiscoveryAnswer> answer;
    {
      const std::lock_guard lock(mutex_);
      requestedPaths_.push_back(request.path);
      if (const auto found = answers_.find(request.path); found != answers_.end()) {
        // Copied out so that the delay below runs without the lock, leaving SetAnswer and
        // RequestedPaths free to proceed meanwhile.
        answer = found->second;
      }
    }
    if (!answer) {
      response.status = 404;
      return;
    }
    if (answer->delay.count() > 0) {
      server_.Pause(answer->delay);
    }
    response.status = answer->statusCode;
    response.set_content(answer->body, answer->contentType.c_str());
  });
  server_.Start();
}

DiscoveryServerDouble::~DiscoveryServerDouble() { server_.Stop(); }

void DiscoveryServerDouble::SetAnswer(const std::string& path, DiscoveryAnswer answer) {
  const std::lock_guard lock(mutex_);
  answers_.insert_or_assign(path, std::move(answer));
}

std::vector<std::string> DiscoveryServerDouble::RequestedPaths() const {
  const std::lock_guard lock(mutex_);
  return requestedPaths_;
}

}  // namespace Tavri::Testing

#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "testing/LoopbackHttpServer.h"

namespace Tavri::Testing {

struct DiscoveryAnswer {
  int statusCode = 200;
  std::string body{};
  std::string contentType = "text/plain";
  std::chrono::milliseconds delay{0};
};

// A discovery address on loopback. Tests point the discovery client's address prefix at BaseUrl() + "/", so
// that the host the client asks for becomes the first part of the request path, and set an answer per path; a
// path without an answer gets 404.
class DiscoveryServerDouble {
 public:
  DiscoveryServerDouble();
  ~DiscoveryServerDouble();

  std::string BaseUrl() const { return server_.BaseUrl(); }
  void SetAnswer(const std::string& path, DiscoveryAnswer answer);
  std::vector<std::string> RequestedPaths() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, DiscoveryAnswer> answers_;
  std::vector<std::string> requestedPaths_;
  LoopbackHttpServer server_;
};

}  // namespace Tavri::Testing

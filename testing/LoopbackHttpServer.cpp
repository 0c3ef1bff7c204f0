#include "testing/LoopbackHttpServer.h"

#include <stdexcept>

namespace Tavri::Testing {

LoopbackHttpServer::LoopbackHttpServer() {
  // An idle kept-alive connection holds a server thread until it times out, which would hold up Stop(); one
  // request per connection avoids that.
  server_.set_keep_alive_max_count(1);
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    throw std::runtime_error("The loopback server could not bind a port on 127.0.0.1");
  }
}

LoopbackHttpServer::~LoopbackHttpServer() { Stop(); }

void LoopbackHttpServer::Start() {
  listener_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() does nothing to a server that is not running yet, so Stop() could otherwise never end.
  while (!server_.is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void LoopbackHttpServer::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  stopping_.notify_all();
  server_.stop();
  if (listener_.joinable()) {
    listener_.join();
  }
}

std::string LoopbackHttpServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

bool LoopbackHttpServer::Pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  return !stopping_.wait_for(lock, duration, [this] { return stopped_; });
}

}  // namespace Tavri::Testing

#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

namespace Tavri::Testing {

// An HTTP server on 127.0.0.1, on a port the system chooses, answering on threads of its own. Routes go on
// Routes() before Start(); Stop() (or the destructor) wakes every answer that is waiting and joins the
// threads.
class LoopbackHttpServer {
 public:
  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  httplib::Server& Routes() { return server_; }
  void Start();
  void Stop();

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>", with no slash at the end.
  std::string BaseUrl() const;

  // Waits as a slow server would; returns early, with false, when the server is stopping.
  bool Pause(std::chrono::milliseconds duration);

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread listener_;
  std::mutex mutex_;
  std::condition_variable stopping_;
  bool stopped_ = false;
};

}  // namespace Tavri::Testing

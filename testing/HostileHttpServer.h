#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Tavri::Testing {

// What the hostile server read of one request.
struct HostileRequest {
  std::string method;
  std::string path;
  // Every header line as sent, "Name: value".
  std::vector<std::string> headerLines;
  std::string body;

  bool HasHeaderContaining(std::string_view text) const;
};

// The server's side of one connection. Writes give up once the client has gone or the server stops.
class HostileConnection {
 public:
  HostileConnection(int socket, const std::atomic<bool>& stopping) : socket_(socket), stopping_(stopping) {}

  bool Write(std::string_view bytes);
  // count bytes of filler, written a piece at a time, so a client that stops reading stops the writing.
  bool WriteFiller(std::size_t count, char filler = 'x');
  // Waits, as a stalled server does, until the client goes, the server stops or the time has passed.
  void Stall(std::chrono::milliseconds atMost);
  // Closes the connection after this answer, as an answer without a length needs.
  void EndAfterThisAnswer() { ending_ = true; }
  bool Ending() const { return ending_; }

 private:
  int socket_;
  bool ending_ = false;
  const std::atomic<bool>& stopping_;
};

// A server on 127.0.0.1 that writes raw bytes, so it can answer as no well-behaved server would: redirects to
// anywhere, huge or endless headers and bodies, broken cookies, stalls. The handler writes the whole answer
// for one request; the connection stays open for the client's next request until the client closes it. Each
// connection runs on a thread of its own.
class HostileHttpServer {
 public:
  using Handler = std::function<void(const HostileRequest&, HostileConnection&)>;

  explicit HostileHttpServer(Handler handler);
  ~HostileHttpServer();
  HostileHttpServer(const HostileHttpServer&) = delete;
  HostileHttpServer& operator=(const HostileHttpServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>", with no slash at the end.
  std::string BaseUrl() const;
  std::vector<HostileRequest> Requests() const;
  // Waits until no answer is being written and every connection ended by its answer has been closed by the
  // client. A client that closes has read, or thrown away, all that it was sent; false after atMost.
  bool WaitForAnswersToEnd(std::chrono::milliseconds atMost);

  // A complete answer with a body and the given extra header lines, each ending in CRLF.
  static std::string Answer(int status, std::string_view body, std::string_view extraHeaders = {});

 private:
  void Listen();
  void Serve(int socket);

  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::condition_variable clientsLeft_;
  int answering_ = 0;
  std::vector<HostileRequest> requests_;
  std::vector<int> sockets_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace Tavri::Testing

/*
 * Accepts loopback connections and hands each parsed request to the test's handler, which writes
 * raw bytes back. Listen() starts a Serve() thread per connection, and Serve() alternates between
 * ReadRequest() and the handler until the client leaves, the handler ends the connection or the
 * server stops. mutex_ guards the recorded requests, the socket and thread lists and the count of
 * answers under way; the atomic stopping_ is checked between short polls. Shutdown depends on its
 * order: stop accepting, shut the sockets down, join the threads, then close.
 */
#include "testing/HostileHttpServer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Tavri::Testing {

namespace {

constexpr std::size_t FillerPiece = 64 * 1024;
// Requests of the clients under test are small; a larger one is cut off.
constexpr std::size_t MaxRequestBytes = 1024 * 1024;

std::string Lower(std::string text) {
  // The parameter is unsigned because std::tolower is undefined for negative values, which bytes
  // above 127 can be as plain char.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Reads one request: the head up to the empty line, then Content-Length bytes of body.
bool ReadRequest(int socket, HostileRequest& request) {
  std::string data;
  char buffer[4096];
  std::size_t headEnd = std::string::npos;
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    const ssize_t got = recv(socket, buffer, sizeof buffer, 0);
    if (got <= 0 || data.size() > MaxRequestBytes) {
      return false;
    }
    data.append(buffer, static_cast<std::size_t>(got));
  }
  const std::string head = data.substr(0, headEnd);
  std::size_t lineEnd = head.find("\r\n");
  const std::string requestLine = head.substr(0, lineEnd);
  const std::size_t firstSpace = requestLine.find(' ');
  const std::size_t secondSpace = requestLine.find(' ', firstSpace + 1);
  request.method = requestLine.substr(0, firstSpace);
  // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 6 - 3 - 1 = 2 characters
  // from index 4.
  request.path = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  std::size_t contentLength = 0;
  while (lineEnd != std::string::npos) {
    // lineEnd is the CRLF before the header line being read. The last line has no CRLF after it
    // within head, so npos both takes the rest of the text and ends the loop.
    const std::size_t next = head.find("\r\n", lineEnd + 2);
    std::string line =
        head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
    if (Lower(line).rfind("content-length:", 0) == 0) {
      // The name with its colon is 15 characters long, and strtoull skips the blank after it.
      contentLength = std::strtoull(line.c_str() + 15, nullptr, 10);
    }
    request.headerLines.push_back(std::move(line));
    lineEnd = next;
  }
  // The reads for the head may already have brought some of the body along.
  request.body = data.substr(headEnd + 4);
  while (request.body.size() < contentLength && request.body.size() <= MaxRequestBytes) {
    const ssize_t got = recv(socket, buffer, sizeof buffer, 0);
    if (got <= 0) {
      return false;
    }
    request.body.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

}  // namespace

bool HostileRequest::HasHeaderContaining(std::string_view text) const {
  return std::any_of(headerLines.begin(), headerLines.end(),
                     [text](const std::string& line) { return line.find(text) != std::string::npos; });
}

bool HostileConnection::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    if (stopping_) {
      return false;
    }
    // The poll is limited to 100 ms so that a client that stops reading cannot keep this loop from
    // noticing stopping_.
    pollfd ready{socket_, POLLOUT, 0};
    if (poll(&ready, 1, 100) < 0 || (ready.revents & (POLLERR | POLLHUP)) != 0) {
      return false;
    }
    if ((ready.revents & POLLOUT) == 0) {
      continue;
    }
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test program. MSG_DONTWAIT keeps a large send from blocking past the stop
    // check; a partial send is continued from where it ended.
    const ssize_t sent = send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        continue;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool HostileConnection::WriteFiller(std::size_t count, char filler) {
  const std::string piece(FillerPiece, filler);
  while (count > 0) {
    // A count of 150000 goes out as 65536, 65536 and 18928 bytes.
    const std::size_t size = std::min(count, piece.size());
    if (!Write(std::string_view(piece).substr(0, size))) {
      return false;
    }
    count -= size;
  }
  return true;
}

void HostileConnection::Stall(std::chrono::milliseconds atMost) {
  const auto end = std::chrono::steady_clock::now() + atMost;
  char byte;
  while (!stopping_ && std::chrono::steady_clock::now() < end) {
    pollfd ready{socket_, POLLIN, 0};
    // Zero bytes from recv means the client closed its end. MSG_PEEK leaves any data in place for
    // the next ReadRequest().
    if (poll(&ready, 1, 50) > 0 && recv(socket_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0) {
      return;
    }
  }
}

HostileHttpServer::HostileHttpServer(Handler handler) : handler_(std::move(handler)) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero, so the system picks a free one, and getsockname() then writes it back
  // into address.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("The hostile server could not listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  // Started last, since the thread uses the listener at once.
  acceptor_ = std::thread([this] { Listen(); });
}

HostileHttpServer::~HostileHttpServer() {
  stopping_ = true;
  shutdown(listener_, SHUT_RDWR);
  // Once the acceptor has ended, sockets_ and connections_ no longer grow, so the loops below can
  // walk them.
  acceptor_.join();
  close(listener_);
  {
    const std::lock_guard lock(mutex_);
    for (const int socket : sockets_) {
      // Wakes a thread that is blocked in recv() inside ReadRequest(), which has no time limit of
      // its own.
      shutdown(socket, SHUT_RDWR);
    }
  }
  // Joined without holding mutex_, because Serve() may still need it to finish its count.
  for (std::thread& connection : connections_) {
    connection.join();
  }
  for (const int socket : sockets_) {
    close(socket);
  }
}

bool HostileHttpServer::WaitForAnswersToEnd(std::chrono::milliseconds atMost) {
  std::unique_lock lock(mutex_);
  return clientsLeft_.wait_for(lock, atMost, [this] { return answering_ == 0; });
}

std::string HostileHttpServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<HostileRequest> HostileHttpServer::Requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

std::string HostileHttpServer::Answer(int status, std::string_view body, std::string_view extraHeaders) {
  return "HTTP/1.1 " + std::to_string(status) + " Answer\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n" + std::string(extraHeaders) + "\r\n" + std::string(body);
}

void HostileHttpServer::Listen() {
  while (!stopping_) {
    pollfd ready{listener_, POLLIN, 0};
    if (poll(&ready, 1, 50) <= 0) {
      continue;
    }
    const int socket = accept(listener_, nullptr, nullptr);
    if (socket < 0) {
      continue;
    }
    const std::lock_guard lock(mutex_);
    // The lock covers both lists, so each recorded socket is paired with its thread.
    sockets_.push_back(socket);
    connections_.emplace_back([this, socket] { Serve(socket); });
  }
}

void HostileHttpServer::Serve(int socket) {
  HostileConnection connection(socket, stopping_);
  HostileRequest request;
  // A client may keep the connection for its next request; it closes it after an answer that says so.
  while (!stopping_ && !connection.Ending() && ReadRequest(socket, request)) {
    {
      const std::lock_guard lock(mutex_);
      // Recorded before the handler runs, so a test can see the request while its answer is still
      // being written.
      requests_.push_back(request);
      ++answering_;
    }
    // Called without the lock, so handlers of several connections may run at the same time.
    handler_(request, connection);
    // ReadRequest() appends header lines, so the old ones must go first.
    request = {};
    // An answer that ends the connection stays counted until the client has closed, which the end
    // of this method waits for.
    if (!connection.Ending()) {
      const std::lock_guard lock(mutex_);
      --answering_;
      clientsLeft_.notify_all();
    }
  }
  // Only the sending side is closed: the client sees the end of the answer, while its own close
  // can still be read here.
  shutdown(socket, SHUT_WR);
  if (connection.Ending()) {
    // The answer is over once the client has closed its end, whatever it still had to read.
    char buffer[4096];
    while (!stopping_) {
      pollfd ready{socket, POLLIN, 0};
      if (poll(&ready, 1, 50) > 0 && recv(socket, buffer, sizeof buffer, 0) <= 0) break;
    }
    const std::lock_guard lock(mutex_);
    --answering_;
    clientsLeft_.notify_all();
  }
  // The socket is closed by the destructor, so that its number is not reused while it may still be shut down.
}

}  // namespace Tavri::Testing

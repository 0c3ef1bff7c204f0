/*
 * Turns readable events on standard input into whole lines. Each event causes one read, so the
 * event loop is not held up waiting for more, and an unfinished line stays in the buffer until
 * later bytes complete it.
 */
#include "testing/tools/StdinLines.h"

#include <unistd.h>

#include <array>
#include <cerrno>

namespace Tavri::Testing {

StdinLines::StdinLines(std::function<void(std::string)> onLine, std::function<void()> onEnd)
    : onLine_(std::move(onLine)),
      onEnd_(std::move(onEnd)),
      notifier_(std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read)) {
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReadAvailable(); });
}

void StdinLines::ReadAvailable() {
  std::array<char, 4096> chunk{};
  const ssize_t count = ::read(STDIN_FILENO, chunk.data(), chunk.size());
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
    return;
  }
  if (count <= 0) {
    // A descriptor at its end stays readable, so without this the end handler would run again and
    // again.
    notifier_->setEnabled(false);
    if (!buffer_.empty()) {
      onLine_(std::exchange(buffer_, {}));
    }
    onEnd_();
    return;
  }
  buffer_.append(chunk.data(), static_cast<std::size_t>(count));
  std::size_t end;
  // One chunk may hold several lines or part of one: "a\r\nb" delivers "a" and keeps "b".
  while ((end = buffer_.find('\n')) != std::string::npos) {
    std::string line = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    onLine_(std::move(line));
  }
}

}  // namespace Tavri::Testing

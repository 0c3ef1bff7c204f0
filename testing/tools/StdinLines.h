#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QSocketNotifier>

namespace Tavri::Testing {

// Hands the lines of standard input, without their line ends, to a handler on the Qt event loop, so that a
// tool can wait for its user or its test while its network exchanges go on. At the end of the input the end
// handler runs once.
class StdinLines {
 public:
  StdinLines(std::function<void(std::string)> onLine, std::function<void()> onEnd);

 private:
  void ReadAvailable();

  std::function<void(std::string)> onLine_;
  std::function<void()> onEnd_;
  std::string buffer_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace Tavri::Testing

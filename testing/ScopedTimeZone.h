#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace Tavri::Testing {

// Sets the process's local time zone for one scope, so that mixing up UTC and local time shows.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* posixZone) {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", posixZone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> saved_;
};

}  // namespace Tavri::Testing

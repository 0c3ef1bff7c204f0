#pragma once

#include <cstdint>

namespace Tavri::Client::Context {

// The state of the session's QR command. Every command starts in Started, and nothing moves it on.
enum class QrCommandStatus : std::int32_t {
  Started = 0,
};

}  // namespace Tavri::Client::Context

#pragma once

#include <string_view>

namespace Vorkel::Common::Const {

// Names of the cookies the clients send besides the server's own.
class CookieName {
 public:
  static constexpr std::string_view ApiKey = "ApiKey";
};

}  // namespace Vorkel::Common::Const

#pragma once

#include <string_view>

namespace Vorkel::Proto::DbConst {

// The status texts of a user account.
struct UserStatus {
  static constexpr std::string_view Pending = "Pending";
  static constexpr std::string_view Active = "Active";
  static constexpr std::string_view Disabled = "Disabled";
};

}  // namespace Vorkel::Proto::DbConst

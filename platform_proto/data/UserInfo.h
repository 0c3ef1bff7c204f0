#pragma once

#include <string>
#include <string_view>

#include "platform_proto/data/UserInfo.pb.h"

namespace Vorkel::Proto::Data::Records {

struct UserInfo {
  // Between the user name and the domain in both forms of the full user name.
  static constexpr std::string_view kSeparator = "@";

  // The user name and the domain, each trimmed of white space and lower-cased, joined by the separator.
  // Only ASCII letters are lowered, so that the result does not depend on the machine's locale.
  static std::string FullUserName(std::string_view username, std::string_view domain);
  // The record's user name and domain exactly as held, joined by the separator.
  static std::string FullUserName(const Data::UserInfo& userInfo);
};

}  // namespace Vorkel::Proto::Data::Records

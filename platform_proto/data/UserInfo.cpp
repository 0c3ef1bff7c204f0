/*
 * Joins a user name and a domain with the separator, after normalising both when they come as
 * loose texts and as they stand when they come from a record.
 */
#include "platform_proto/data/UserInfo.h"

#include "common/proto/UnicodeText.h"

namespace Vorkel::Proto::Data::Records {
namespace {

std::string Normalised(std::string_view text) {
  return Common::UnicodeText::ToLowerAscii(Common::UnicodeText::Trim(text));
}

std::string Join(std::string_view username, std::string_view domain) {
  std::string full;
  full.reserve(username.size() + UserInfo::kSeparator.size() + domain.size());
  full.append(username).append(UserInfo::kSeparator).append(domain);
  return full;
}

}  // namespace

std::string UserInfo::FullUserName(std::string_view username, std::string_view domain) {
  // The normalised temporaries live until Join returns, so the views onto them stay valid.
  return Join(Normalised(username), Normalised(domain));
}

std::string UserInfo::FullUserName(const Data::UserInfo& userInfo) {
  return Join(userInfo.username(), userInfo.domain());
}

}  // namespace Vorkel::Proto::Data::Records

/*
 * Fills a list entry with a fresh item and works out the texts shown for it: an error, or a
 * creation time whose format depends on how its UTC date compares with the local one.
 */
#include "vault/ResourceItem.h"

#include <chrono>

#include "common/proto/UnicodeText.h"
#include "vault/UtcDateTime.h"

namespace Tavri::App::PasswordManager::Client {

namespace {

using Vorkel::Common::Utils::DateTime;
using Vorkel::Common::Utils::SharedUtils;

constexpr std::string_view kNoItemText = "This list entry holds no item.";

}  // namespace

std::shared_ptr<Client::ResourceInfo> ResourceItem::PrepareObjects() {
  info_ = std::make_shared<Client::ResourceInfo>();
  // Without a payload, the setters of the secret's fields would change nothing.
  info_->SecretWrapper().CreatePayload();
  return info_;
}

std::string ResourceItem::GetError() const {
  if (errorText_ && !Vorkel::Common::UnicodeText::IsBlank(*errorText_)) return *errorText_;
  return info_ ? std::string() : std::string(kNoItemText);
}

std::string ResourceItem::CreatedString() const { return CreatedString(SharedUtils::GetLocalNow()); }

std::string ResourceItem::CreatedString(DateTime localNow) const {
  using namespace std::chrono;
  if (!info_ || !info_->ResourceData().has_created()) return {};
  // Retypes the UTC reading as a local time without converting it, so that its day can be compared
  // with today's.
  const DateTime created{ToUtcDateTime(info_->ResourceData().created()).time_since_epoch()};
  const local_days day = floor<days>(created);
  const local_days today = floor<days>(localNow);
  if (day == today) return SharedUtils::FormatDateTime(created, SharedUtils::kTodayFormat);
  // Days share a week when both lead back to one start: 2024-03-05 and 2024-03-06 both give
  // 2024-03-03.
  if (SharedUtils::GetStartOfWeek(day) == SharedUtils::GetStartOfWeek(today)) {
    return SharedUtils::FormatDateTime(created, SharedUtils::kThisWeekFormat);
  }
  return SharedUtils::FormatDateTime(created, SharedUtils::kOlderFormat);
}

}  // namespace Tavri::App::PasswordManager::Client

/*
 * Checks that different spellings of a host lead to one cookie, and that a later write replaces an
 * earlier one for that host alone.
 */
#include "common/client/MemoryCookieProvider.h"

#include <gtest/gtest.h>

namespace Vorkel::Common::Client::Cookie {
namespace {

struct HostKeyCase {
  std::optional<std::string> host;
  std::string key;
};

void PrintTo(const HostKeyCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.host); }

class MemoryCookieHostKeyTest : public ::testing::TestWithParam<HostKeyCase> {};

TEST_P(MemoryCookieHostKeyTest, FindsTheCookieStoredUnderTheLowerCaseTrimmedHost) {
  MemoryCookieProvider store;
  EXPECT_EQ(store.GetHost(GetParam().host), GetParam().key);

  // Stored under the finished key but read with the host as given, so the lookup succeeds only if
  // GetCookie normalises the host itself.
  store.SetCookie(GetParam().key, "id=1");
  EXPECT_EQ(store.GetCookie(GetParam().host), "id=1");
}

// An absent host and an empty one are expected to share the empty key.
INSTANTIATE_TEST_SUITE_P(Hosts, MemoryCookieHostKeyTest,
                         ::testing::Values(HostKeyCase{"relay.example.test", "relay.example.test"},
                                           HostKeyCase{"Relay.EXAMPLE.test", "relay.example.test"},
                                           HostKeyCase{" \trelay.example.test \n", "relay.example.test"},
                                           HostKeyCase{std::nullopt, ""}, HostKeyCase{"", ""}));

TEST(MemoryCookieProviderTest, KeepsOneCookiePerHostAndStoresNoValueAsEmptyText) {
  MemoryCookieProvider store;
  EXPECT_EQ(store.GetCookie("a.test"), std::nullopt);

  store.SetCookie("a.test", "id=1");
  store.SetCookie("b.test", "id=2");
  store.SetCookie("a.test", "id=3");
  EXPECT_EQ(store.GetCookie("a.test"), "id=3");
  EXPECT_EQ(store.GetCookie("b.test"), "id=2");

  // Writing no value does not remove the entry: the host now gives empty text, unlike the nullopt
  // it gave before its first write.
  store.SetCookie("a.test", std::nullopt);
  EXPECT_EQ(store.GetCookie("a.test"), "");
}

}  // namespace
}  // namespace Vorkel::Common::Client::Cookie

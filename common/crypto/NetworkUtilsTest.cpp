/*
 * Checks how the local address is chosen, how addresses print and what the real system source
 * reports. The selection tests hand GetLocalIPAddress a fixed interface list through a fake
 * source, so their results do not depend on the machine. Their lists start from a qualifying eth0
 * interface that small helpers alter.
 */
#include "common/crypto/NetworkUtils.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Vorkel::Common::Utils {
namespace {

// Hands back a copy of the same list on each call, in the order given, because selection depends
// on enumeration order.
class FakeInterfaceSource : public INetworkInterfaceSource {
 public:
  explicit FakeInterfaceSource(std::vector<NetworkInterface> interfaces)
      : interfaces_(std::move(interfaces)) {}
  std::vector<NetworkInterface> GetInterfaces() const override { return interfaces_; }

 private:
  std::vector<NetworkInterface> interfaces_;
};

IpAddress V4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return {AddressFamily::IPv4, {a, b, c, d}}; }

IpAddress V6Documentation() {
  // The run of zero bytes lets the text form shorten to 2001:db8::1.
  return {AddressFamily::IPv6, {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}};
}

// Meets every selection condition: exact name, Ethernet type and up. A case that expects no
// address therefore fails for the one property it changes.
NetworkInterface Eth0(std::vector<IpAddress> addresses) {
  return {"eth0", InterfaceType::Ethernet, true, std::move(addresses)};
}

struct SelectionCase {
  // Becomes part of the GoogleTest name, so it must be unique within the suite and made of letters
  // and digits.
  const char* name;
  std::vector<NetworkInterface> interfaces;
  std::optional<IpAddress> expected;
};

class LocalAddressSelectionTest : public testing::TestWithParam<SelectionCase> {};

TEST_P(LocalAddressSelectionTest, PicksTheFirstIpv4AddressOfAQualifyingInterface) {
  const FakeInterfaceSource source(GetParam().interfaces);
  // Compares whole optionals, so an unexpected address fails just as a wrong one does, and family
  // and bytes must both match.
  EXPECT_EQ(NetworkUtils::GetLocalIPAddress(source), GetParam().expected);
}

// This helper and the next two take the interface by value and return the altered copy, so they
// can be wrapped around Eth0.
NetworkInterface With(NetworkInterface interface, InterfaceType type) {
  interface.type = type;
  return interface;
}

NetworkInterface Named(NetworkInterface interface, std::string name) {
  interface.name = std::move(name);
  return interface;
}

NetworkInterface Down(NetworkInterface interface) {
  interface.isUp = false;
  return interface;
}

// The cases with two interfaces check that the search goes on past one that is down, wrongly named
// or without an IPv4 address.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalAddressSelectionTest,
    testing::Values(
        SelectionCase{"NoInterfaces", {}, std::nullopt},
        SelectionCase{
            "SkipsIpv6", {Eth0({V6Documentation(), V4(192, 0, 2, 7), V4(192, 0, 2, 8)})}, V4(192, 0, 2, 7)},
        SelectionCase{"OnlyIpv6", {Eth0({V6Documentation()})}, std::nullopt},
        SelectionCase{
            "Wireless", {With(Eth0({V4(10, 0, 0, 2)}), InterfaceType::Wireless80211)}, V4(10, 0, 0, 2)},
        SelectionCase{"Down", {Down(Eth0({V4(10, 0, 0, 2)}))}, std::nullopt},
        SelectionCase{
            "Loopback", {With(Eth0({V4(127, 0, 0, 1)}), InterfaceType::SoftwareLoopback)}, std::nullopt},
        SelectionCase{"OtherType", {With(Eth0({V4(10, 0, 0, 2)}), InterfaceType::Other)}, std::nullopt},
        SelectionCase{"NameCaseDiffers", {Named(Eth0({V4(10, 0, 0, 2)}), "ETH0")}, std::nullopt},
        SelectionCase{"NameHasMore", {Named(Eth0({V4(10, 0, 0, 2)}), "eth0:1")}, std::nullopt},
        SelectionCase{"OtherNameComesFirst",
                      {Named(Eth0({V4(10, 0, 0, 1)}), "wlan0"), Eth0({V4(10, 0, 0, 2)})},
                      V4(10, 0, 0, 2)},
        SelectionCase{
            "FirstQualifyingHasNoIpv4",
            {Eth0({V6Documentation()}), With(Eth0({V4(10, 0, 0, 3)}), InterfaceType::Wireless80211)},
            V4(10, 0, 0, 3)},
        SelectionCase{
            "DownOneBeforeUpOne", {Down(Eth0({V4(10, 0, 0, 1)})), Eth0({V4(10, 0, 0, 2)})}, V4(10, 0, 0, 2)}),
    [](const auto& info) { return std::string(info.param.name); });

// Three bytes do not make an IPv4 address, and the expected result is empty text rather than an
// exception.
TEST(NetworkUtilsTest, AddressesPrintInTheirStandardTextForms) {
  EXPECT_EQ(V4(192, 0, 2, 7).ToString(), "192.0.2.7");
  EXPECT_EQ(V6Documentation().ToString(), "2001:db8::1");
  EXPECT_EQ((IpAddress{AddressFamily::IPv4, {1, 2, 3}}).ToString(), "");
}

// Every Linux network namespace has a loopback interface with 127.0.0.1.
TEST(NetworkUtilsTest, SystemSourceReportsTheLoopbackInterface) {
  const auto interfaces = SystemNetworkInterfaceSource().GetInterfaces();
  const auto loopback =
      std::find_if(interfaces.begin(), interfaces.end(),
                   [](const NetworkInterface& candidate) { return candidate.name == "lo"; });
  // Must stop the test here, since the lines below dereference the iterator.
  ASSERT_NE(loopback, interfaces.end());
  EXPECT_EQ(loopback->type, InterfaceType::SoftwareLoopback);
  EXPECT_NE(std::find(loopback->unicastAddresses.begin(), loopback->unicastAddresses.end(), V4(127, 0, 0, 1)),
            loopback->unicastAddresses.end());
}

}  // namespace
}  // namespace Vorkel::Common::Utils

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vorkel::Common::Utils {

// IANA ifType numbers of the kinds of interface that the address lookup tells apart.
enum class InterfaceType : uint32_t {
  Other = 1,
  Ethernet = 6,
  SoftwareLoopback = 24,
  Wireless80211 = 71,
};

enum class AddressFamily { IPv4, IPv6 };

struct IpAddress {
  AddressFamily family = AddressFamily::IPv4;
  // Network byte order: 4 bytes for IPv4, 16 for IPv6.
  std::vector<uint8_t> bytes;

  // Dotted-decimal or RFC 5952 text.
  std::string ToString() const;

  friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

struct NetworkInterface {
  std::string name;
  InterfaceType type = InterfaceType::Other;
  // Operationally up (ifOperStatus 1), not merely administratively enabled.
  bool isUp = false;
  std::vector<IpAddress> unicastAddresses;
};

// The machine's interfaces in the order in which the platform enumerates them.
class INetworkInterfaceSource {
 public:
  virtual ~INetworkInterfaceSource() = default;
  virtual std::vector<NetworkInterface> GetInterfaces() const = 0;
};

// Reads the interfaces with getifaddrs; status and type come from /sys/class/net, where Linux publishes them.
class SystemNetworkInterfaceSource final : public INetworkInterfaceSource {
 public:
  std::vector<NetworkInterface> GetInterfaces() const override;
};

struct NetworkUtils {
  // Only the machine's primary wired interface carries the address that a configured relay address refers to.
  static constexpr std::string_view kInterfaceName = "eth0";

  // The first IPv4 address, in enumeration order, of the interfaces that are up, are Ethernet or IEEE 802.11
  // wireless and are named kInterfaceName exactly; none when there is no such address.
  static std::optional<IpAddress> GetLocalIPAddress();
  static std::optional<IpAddress> GetLocalIPAddress(const INetworkInterfaceSource& source);
};

}  // namespace Vorkel::Common::Utils

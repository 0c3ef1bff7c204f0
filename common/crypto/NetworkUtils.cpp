/*
 * Lists the machine's network interfaces with type, state and addresses, and picks the IPv4
 * address of one named interface. SystemNetworkInterfaceSource collects names, flags and addresses
 * from getifaddrs, then reads type and state from the Linux sysfs tree, with the flags as a
 * fallback. The choice of address works on an INetworkInterfaceSource, so it can run on a list
 * that does not come from the system.
 */
#include "common/crypto/NetworkUtils.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

namespace Vorkel::Common::Utils {
namespace {

const std::filesystem::path kSysNet = "/sys/class/net";

std::optional<std::string> ReadSysValue(const std::string& interfaceName, const char* attribute) {
  std::ifstream file(kSysNet / interfaceName / attribute);
  std::string value;
  // An attribute that cannot be opened or read gives nullopt, on which the callers fall back to
  // the interface flags. getline drops the line end, so the value can be compared as it is.
  if (!file || !std::getline(file, value)) return std::nullopt;
  return value;
}

bool IsUp(const std::string& name, unsigned int flags) {
  if (auto state = ReadSysValue(name, "operstate")) return *state == "up";
  return (flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0;
}

// Linux reports Wi-Fi devices with the Ethernet hardware type; only their wireless attributes tell them
// apart.
InterfaceType TypeOf(const std::string& name, unsigned int flags) {
  const auto hardwareType = ReadSysValue(name, "type");
  if (!hardwareType)
    return (flags & IFF_LOOPBACK) != 0 ? InterfaceType::SoftwareLoopback : InterfaceType::Other;
  // The type attribute holds the ARPHRD number as decimal text, so the constants are turned into
  // text and nothing has to be parsed.
  if (*hardwareType == std::to_string(ARPHRD_LOOPBACK)) return InterfaceType::SoftwareLoopback;
  if (*hardwareType == std::to_string(ARPHRD_IEEE80211)) return InterfaceType::Wireless80211;
  if (*hardwareType != std::to_string(ARPHRD_ETHER)) return InterfaceType::Other;
  // With an error_code, exists returns false on a failure and does not throw, so the device then
  // counts as Ethernet.
  std::error_code ignored;
  const bool wireless = std::filesystem::exists(kSysNet / name / "wireless", ignored) ||
                        std::filesystem::exists(kSysNet / name / "phy80211", ignored);
  return wireless ? InterfaceType::Wireless80211 : InterfaceType::Ethernet;
}

std::optional<IpAddress> AddressOf(const sockaddr* address) {
  // getifaddrs leaves the address null for an interface that has none. Families other than the two
  // below, such as AF_PACKET, also end as nullopt.
  if (address == nullptr) return std::nullopt;
  if (address->sa_family == AF_INET) {
    const auto& ipv4 = *reinterpret_cast<const sockaddr_in*>(address);
    // The address is kept in network byte order, so copying it in memory order puts the most
    // significant byte first.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&ipv4.sin_addr);
    return IpAddress{AddressFamily::IPv4, {bytes, bytes + sizeof ipv4.sin_addr}};
  }
  if (address->sa_family == AF_INET6) {
    const auto& ipv6 = *reinterpret_cast<const sockaddr_in6*>(address);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&ipv6.sin6_addr);
    return IpAddress{AddressFamily::IPv6, {bytes, bytes + sizeof ipv6.sin6_addr}};
  }
  return std::nullopt;
}

}  // namespace

std::string IpAddress::ToString() const {
  const bool isV4 = family == AddressFamily::IPv4;
  // inet_ntop is not told how many bytes it may read, so the length has to match the family
  // beforehand.
  if (bytes.size() != (isV4 ? 4u : 16u)) return {};
  char text[INET6_ADDRSTRLEN] = {};
  if (inet_ntop(isV4 ? AF_INET : AF_INET6, bytes.data(), text, sizeof text) == nullptr) return {};
  return text;
}

std::vector<NetworkInterface> SystemNetworkInterfaceSource::GetInterfaces() const {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  // Frees the whole list on every way out, also when growing a vector throws.
  const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);

  // getifaddrs gives one entry per interface and address; the first entry of a name fixes its place.
  std::vector<NetworkInterface> interfaces;
  // Runs parallel to interfaces: flags[i] belongs to interfaces[i], so both grow in the same step.
  std::vector<unsigned int> flags;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_name == nullptr) continue;
    const std::string name = entry->ifa_name;
    auto found = std::find_if(interfaces.begin(), interfaces.end(),
                              [&name](const NetworkInterface& known) { return known.name == name; });
    if (found == interfaces.end()) {
      interfaces.push_back({name, InterfaceType::Other, false, {}});
      flags.push_back(entry->ifa_flags);
      // push_back may have moved the elements, so the iterator is taken anew before its use below.
      found = interfaces.end() - 1;
    }
    if (auto address = AddressOf(entry->ifa_addr)) found->unicastAddresses.push_back(std::move(*address));
  }
  // Runs after the loop so that sysfs is read once per interface and not once per address.
  for (size_t i = 0; i < interfaces.size(); ++i) {
    interfaces[i].type = TypeOf(interfaces[i].name, flags[i]);
    interfaces[i].isUp = IsUp(interfaces[i].name, flags[i]);
  }
  return interfaces;
}

std::optional<IpAddress> NetworkUtils::GetLocalIPAddress() {
  return GetLocalIPAddress(SystemNetworkInterfaceSource());
}

std::optional<IpAddress> NetworkUtils::GetLocalIPAddress(const INetworkInterfaceSource& source) {
  for (const auto& candidate : source.GetInterfaces()) {
    const bool wiredOrWireless =
        candidate.type == InterfaceType::Ethernet || candidate.type == InterfaceType::Wireless80211;
    if (!candidate.isUp || !wiredOrWireless || candidate.name != kInterfaceName) continue;
    // The first IPv4 address in the source's order wins; a matching interface without one lets the
    // search go on.
    for (const auto& address : candidate.unicastAddresses) {
      if (address.family == AddressFamily::IPv4) return address;
    }
  }
  return std::nullopt;
}

}  // namespace Vorkel::Common::Utils

/*
 * Table tests of the LAN address choice: each case gives LANAddresses a fixed interface list and a
 * default-route name, then compares the ordered result. A second test checks VirtualInterface on
 * names taken as virtual and names taken as real.
 */
#include "app/lan_address.h"

#include <gtest/gtest.h>

namespace kv::app {
namespace {

TEST(LANAddressTest, ChoosesReachableInterfacesDefaultRouteFirst) {
  using I = platform::InterfaceAddress;
  // The cases use the third value as up and the fourth as loopback: lo sets both, and eth_down
  // clears both.
  const I lo{"lo", "127.0.0.1", true, true};
  const I docker{"docker0", "172.17.0.1", true, false};
  const I bridge{"br-5f2a9c", "172.18.0.1", true, false};
  const I veth{"veth12ab", "10.200.0.1", true, false};
  const I virbr{"virbr0", "192.168.122.1", true, false};
  const I tun{"tun0", "10.8.0.2", true, false};
  const I wg{"wg0", "10.66.0.2", true, false};
  const I eth{"eth0", "192.168.1.20", true, false};
  const I eth_down{"eth0", "192.168.1.20", false, false};
  const I wifi{"wlp2s0", "10.0.0.7", true, false};
  const I wifi_public{"wlp2s0", "203.0.113.9", true, false};
  struct Case {
    std::string name;
    std::vector<I> interfaces;
    std::string default_route;
    std::vector<std::string> want;
  };
  // In "default route on a virtual interface", tun0 is dropped as virtual, so nothing goes first
  // and eth0 then wlp2s0 keep the system's order.
  const std::vector<Case> cases = {
      {"one private address", {lo, eth}, "eth0", {"192.168.1.20"}},
      {"virtual ones skipped", {lo, docker, bridge, veth, virbr, tun, wg, eth}, "eth0", {"192.168.1.20"}},
      {"only virtual ones", {lo, docker, virbr, tun}, "tun0", {}},
      {"down interface skipped", {lo, eth_down, wifi}, "wlp2s0", {"10.0.0.7"}},
      {"default route first", {lo, eth, wifi}, "wlp2s0", {"10.0.0.7", "192.168.1.20"}},
      {"system order without a default route", {lo, eth, wifi}, "", {"192.168.1.20", "10.0.0.7"}},
      {"default route on a virtual interface", {tun, eth, wifi}, "tun0", {"192.168.1.20", "10.0.0.7"}},
      {"public address only", {lo, wifi_public}, "wlp2s0", {}},
      {"nothing", {}, "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(LANAddresses(c.interfaces, c.default_route), c.want) << c.name;
}

TEST(LANAddressTest, VirtualNames) {
  for (const char* name : {"docker0", "br-0a1b", "veth9", "virbr1", "vmnet8", "vboxnet0", "tun0", "tap3", "wg0", "tailscale0"}) {
    EXPECT_TRUE(VirtualInterface(name)) << name;
  }
  // These names start with none of the listed prefixes, so each counts as a real interface.
  for (const char* name : {"eth0", "enp3s0", "wlan0", "wlp2s0", "eno1", "bond0"}) EXPECT_FALSE(VirtualInterface(name)) << name;
}

}  // namespace
}  // namespace kv::app

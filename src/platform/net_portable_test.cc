// Address ranges and the route table's text: the same on every system.
#include <gtest/gtest.h>

#include "platform/net.h"

namespace kv::platform {
namespace {

// Covers both edges of 172.16/12, IPv4 link-local and 100.64 as other, and fec0:: just outside
// fe80::/10. It also covers text that is no address, all of which must give kOther.
TEST(NetTest, PeerRanges) {
  const std::pair<const char*, AddressRange> cases[] = {
      {"127.0.0.1", AddressRange::kLoopback},     {"127.255.0.9", AddressRange::kLoopback},
      {"::1", AddressRange::kLoopback},           {"::ffff:127.0.0.1", AddressRange::kLoopback},
      {"10.1.2.3", AddressRange::kPrivate},       {"172.16.0.1", AddressRange::kPrivate},
      {"172.31.255.254", AddressRange::kPrivate}, {"192.168.0.20", AddressRange::kPrivate},
      {"::ffff:192.168.1.5", AddressRange::kPrivate}, {"fe80::1c2b:3ff:fe4d:5e6f", AddressRange::kPrivate},
      {"fd12:3456:789a::1", AddressRange::kPrivate},  {"fc00::1", AddressRange::kPrivate},
      {"172.15.0.1", AddressRange::kOther},       {"172.32.0.1", AddressRange::kOther},
      {"192.169.0.1", AddressRange::kOther},      {"8.8.8.8", AddressRange::kOther},
      {"169.254.1.1", AddressRange::kOther},      {"100.64.0.1", AddressRange::kOther},
      {"2001:db8::1", AddressRange::kOther},      {"::ffff:8.8.8.8", AddressRange::kOther},
      {"fec0::1", AddressRange::kOther},          {"", AddressRange::kOther},
      {"localhost", AddressRange::kOther},        {"10.0.0", AddressRange::kOther},
  };
  // The address is streamed into the failure message, so a failing case names itself.
  for (const auto& [address, want] : cases) EXPECT_EQ(RangeOf(address), want) << address;
}

// The header copies the kernel's column layout; the parser counts fields, so the spacing must not
// matter.
TEST(NetTest, DefaultRouteFromTheKernelTable) {
  const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  // Cases: header only gives ""; a default route plus a network route gives the default's
  // interface; several routes give the lowest metric; empty text gives "".
  const std::pair<std::string, std::string> cases[] = {
      {header, ""},
      {header + "wlp2s0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                "wlp2s0\t0001A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n",
       "wlp2s0"},
      // The lowest metric wins; a route that is down and a network route do not count.
      {header + "docker0\t000011AC\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n"
                "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                "eth0\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                "tun0\t00000000\t00000000\t0000\t0\t0\t0\t00000000\t0\t0\t0\n",
       "eth0"},
      {"", ""},
  };
  for (const auto& [table, want] : cases) EXPECT_EQ(DefaultRouteInterfaceIn(table), want) << table;
}

// Depends on the machine running the test: it needs a host name and an interface flagged loopback
// with an IPv4 address.
TEST(NetTest, HostNameAndInterfaces) {
  EXPECT_FALSE(HostName().empty());
  bool loopback = false;
  for (const auto& i : InterfaceAddresses()) {
    EXPECT_FALSE(i.address.empty()) << i.name;
    if (!i.loopback) continue;
    loopback = true;
    // What the system flags as loopback must also fall in 127/8 by RangeOf.
    EXPECT_EQ(RangeOf(i.address), AddressRange::kLoopback) << i.name;
  }
  EXPECT_TRUE(loopback);
}

}  // namespace
}  // namespace kv::platform

/*
 * Windows versions of the range and listening tests. Winsock's busy-port error must read exactly
 * as on Linux. Out-of-range ports and hosts that aren't IPv4 text are refused with their own
 * messages.
 */
#include <winsock2.h>

#include <gtest/gtest.h>

#include "platform/net.h"

namespace kv::platform {
namespace {

TEST(NetWindowsTest, PrivateRanges) {
  for (const char* yes : {"10.0.0.1", "172.16.0.1", "172.31.255.255", "192.168.1.20"}) {
    EXPECT_TRUE(IsPrivateIPv4(yes)) << yes;
  }
  for (const char* no : {"172.15.0.1", "172.32.0.1", "127.0.0.1", "::1", "10.0.0", "localhost"}) {
    EXPECT_FALSE(IsPrivateIPv4(no)) << no;
  }
  for (const auto& a : PrivateIPv4Addresses()) EXPECT_TRUE(IsPrivateIPv4(a)) << a;
}

TEST(NetWindowsTest, ABusyPortIsRefusedAndNamed) {
  auto first = ListenTCP("127.0.0.1", 0);
  ASSERT_TRUE(first.ok()) << first.error().Text();
  sockaddr_in addr{};
  int len = sizeof addr;
  // The int from ListenTCP is cast back to a SOCKET for Winsock calls.
  ASSERT_EQ(::getsockname(static_cast<SOCKET>(*first), reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const int port = ntohs(addr.sin_port);
  auto second = ListenTCP("127.0.0.1", port);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().Text(), "listen tcp 127.0.0.1:" + std::to_string(port) + ": bind: address already in use");
  EXPECT_FALSE(ListenTCP("", port).ok());  // nor on every interface
  ::closesocket(static_cast<SOCKET>(*first));
  // The port check comes first, so this fails without touching Winsock.
  EXPECT_EQ(ListenTCP("127.0.0.1", 70000).error().Text(), "listen tcp: address 70000: invalid port");
  // The host fails to parse, and the message keeps the host:port prefix.
  EXPECT_EQ(ListenTCP("127.0.0.x", 1).error().Text(), "listen tcp 127.0.0.x:1: invalid address");
}

}  // namespace
}  // namespace kv::platform

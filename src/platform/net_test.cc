/*
 * Linux tests of IsPrivateIPv4 on both sides of each range edge, and of ListenTCP's error texts. A
 * busy port must give the same "bind: address already in use" wording that Go uses. A port outside
 * 0-65535 must be refused before any socket is made.
 */
#include "platform/net.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kv::platform {
namespace {

TEST(NetTest, PrivateRanges) {
  for (const char* yes : {"10.0.0.1", "172.16.0.1", "172.31.255.255", "192.168.1.20"}) {
    EXPECT_TRUE(IsPrivateIPv4(yes)) << yes;
  }
  for (const char* no : {"172.15.0.1", "172.32.0.1", "192.169.0.1", "127.0.0.1", "8.8.8.8",
                         "::1", "fd00::1", "10.0.0", "localhost"}) {
    EXPECT_FALSE(IsPrivateIPv4(no)) << no;
  }
  for (const auto& a : PrivateIPv4Addresses()) EXPECT_TRUE(IsPrivateIPv4(a)) << a;
}

TEST(NetTest, ListenReportsABusyPortLikeGo) {
  // Port 0 makes the system pick a free port, read back with getsockname.
  auto first = ListenTCP("127.0.0.1", 0);
  ASSERT_TRUE(first.ok()) << first.error().Text();
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  ASSERT_EQ(getsockname(*first, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const int port = ntohs(addr.sin_port);
  auto second = ListenTCP("127.0.0.1", port);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().Text(),
            "listen tcp 127.0.0.1:" + std::to_string(port) + ": bind: address already in use");
  // The test expects a bind to all interfaces on that port to fail as well while the first socket
  // listens.
  EXPECT_FALSE(ListenTCP("", port).ok());
  close(*first);
}

TEST(NetTest, ListenRefusesPortsOutsideTheRange) {
  // Values beyond 32 bits show the range check runs on the full 64-bit number: 4294967297 would
  // wrap to 1 if narrowed first.
  for (const int64_t port : {65536L, 99999L, -1L, 4294967297L, -4294967296L}) {
    for (const char* host : {"127.0.0.1", ""}) {
      auto fd = ListenTCP(host, port);
      ASSERT_FALSE(fd.ok()) << port;
      EXPECT_EQ(fd.error().Text(), "listen tcp: address " + std::to_string(port) + ": invalid port");
    }
  }
}

}  // namespace
}  // namespace kv::platform

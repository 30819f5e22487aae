#include "app/guard.h"

#include <gtest/gtest.h>

namespace kv::app {
namespace {

const std::string kToken(48, 'a');
constexpr int kPort = 47317;

struct Case {
  std::string name;
  std::string method = "GET";
  std::string path = "/api/state";
  std::string host = "127.0.0.1:47317";
  std::string cookie;
  std::string origin;
  std::string t;
  bool lan = false;
  int want_status;
  std::string want_body;  // prefix; empty: not checked
  bool want_inner = false;
};

TEST(GuardTest, RequestsPassOrStopInOrder) {
  const std::string good_cookie = "korvel_companion=" + kToken;
  const std::vector<Case> cases = {
      {.name = "loopback with cookie", .cookie = good_cookie, .want_status = 200, .want_inner = true},
      {.name = "localhost", .host = "localhost:47317", .cookie = good_cookie, .want_status = 200, .want_inner = true},
      {.name = "ipv6 loopback", .host = "[::1]:47317", .cookie = good_cookie, .want_status = 200, .want_inner = true},
      {.name = "other port", .host = "127.0.0.1:8080", .cookie = good_cookie, .want_status = 403, .want_body = "unknown host\n"},
      {.name = "rebinding name", .host = "evil.example:47317", .cookie = good_cookie, .want_status = 403, .want_body = "unknown host\n"},
      {.name = "no port", .host = "127.0.0.1", .cookie = good_cookie, .want_status = 403},
      {.name = "padded port", .host = "127.0.0.1:047317", .cookie = good_cookie, .want_status = 403},
      {.name = "no host", .host = "", .cookie = good_cookie, .want_status = 403},
      {.name = "lan address while lan off", .host = "192.168.1.7:47317", .cookie = good_cookie, .want_status = 403},
      {.name = "lan address while lan on", .host = "192.168.1.7:47317", .cookie = good_cookie, .lan = true, .want_status = 200, .want_inner = true},
      {.name = "unknown lan address", .host = "192.168.1.8:47317", .cookie = good_cookie, .lan = true, .want_status = 403},
      {.name = "no cookie", .want_status = 401, .want_body = "<!doctype html>"},
      {.name = "wrong cookie", .cookie = "korvel_companion=" + std::string(48, 'b'), .want_status = 401},
      {.name = "short cookie", .cookie = "korvel_companion=aaa", .want_status = 401},
      {.name = "cookie among others", .cookie = "x=1; korvel_companion=" + kToken + "; y=2", .want_status = 200, .want_inner = true},
      {.name = "token link", .path = "/", .t = kToken, .want_status = 303},
      {.name = "wrong token link", .path = "/", .t = std::string(48, 'c'), .want_status = 401},
      {.name = "token link off the root", .t = kToken, .want_status = 401},
      {.name = "token link by POST", .method = "POST", .path = "/", .t = kToken, .want_status = 401},
      {.name = "bnet callback without cookie", .path = "/bnet/callback", .want_status = 200, .want_inner = true},
      {.name = "bnet done without cookie", .path = "/bnet/done", .want_status = 200, .want_inner = true},
      {.name = "bnet callback foreign host", .path = "/bnet/callback", .host = "evil:47317", .want_status = 403},
      {.name = "bnet callback by POST", .method = "POST", .path = "/bnet/callback", .want_status = 401},
      {.name = "same-origin POST", .method = "POST", .path = "/api/window", .cookie = good_cookie, .origin = "http://127.0.0.1:47317", .want_status = 200, .want_inner = true},
      {.name = "POST without origin", .method = "POST", .path = "/api/window", .cookie = good_cookie, .want_status = 200, .want_inner = true},
      {.name = "POST from localhost origin to 127.0.0.1", .method = "POST", .host = "localhost:47317", .cookie = good_cookie, .origin = "http://127.0.0.1:47317", .want_status = 403, .want_body = "cross-origin request refused\n"},
      {.name = "foreign origin", .method = "POST", .cookie = good_cookie, .origin = "https://evil.example", .want_status = 403},
      {.name = "null origin", .method = "POST", .cookie = good_cookie, .origin = "null", .want_status = 403},
  };
  for (const auto& c : cases) {
    bool reached = false;
    GuardOptions options{kPort, kToken, [&] { return c.lan; },
                         [] { return std::vector<std::string>{"192.168.1.7", "10.0.0.2"}; }};
    auto handler = guard(options, [&](const Context&, const web::Request&, web::Response& res) {
      reached = true;
      res.status = 200;
    });
    web::Request req;
    req.method = c.method;
    req.path = c.path;
    if (!c.host.empty()) req.headers.Add("Host", c.host);
    if (!c.cookie.empty()) req.headers.Add("Cookie", c.cookie);
    if (!c.origin.empty()) req.headers.Add("Origin", c.origin);
    if (!c.t.empty()) req.query = "t=" + c.t;
    web::Response res;
    handler(Context::Background(), req, res);
    EXPECT_EQ(res.status, c.want_status) << c.name;
    EXPECT_EQ(reached, c.want_inner) << c.name;
    if (!c.want_body.empty()) {
      EXPECT_EQ(res.body.rfind(c.want_body, 0), 0u) << c.name << ": " << res.body;
    }
    if (reached) {
      EXPECT_EQ(res.headers.Get("X-Frame-Options"), "DENY") << c.name;
    }
    if (c.want_status == 403) {
      EXPECT_EQ(res.headers.Get("Content-Type"), "text/plain; charset=utf-8");
    }
    if (c.want_status == 303) {
      EXPECT_EQ(res.headers.Get("Location"), "/");
      EXPECT_EQ(res.headers.Get("Set-Cookie"),
                "korvel_companion=" + kToken + "; Path=/; Max-Age=34560000; HttpOnly; SameSite=Strict");
    }
  }
}

TEST(GuardTest, PortOfReadsTheHostHeader) {
  const std::pair<std::string, int> cases[] = {
      {"127.0.0.1:47317", 47317}, {"[::1]:8080", 8080}, {"localhost", 0}, {"h:abc", 0}, {"", 0}};
  for (const auto& [host, want] : cases) {
    web::Request req;
    req.headers.Add("Host", host);
    EXPECT_EQ(portOf(req), want) << host;
  }
}

TEST(GuardTest, SameTokenNeedsEqualLengthAndBytes) {
  EXPECT_TRUE(SameToken("abc", "abc"));
  EXPECT_FALSE(SameToken("abc", "abd"));
  EXPECT_FALSE(SameToken("abc", "abcd"));
  EXPECT_FALSE(SameToken("", ""));
}

}  // namespace
}  // namespace kv::app

#include "app/guard.h"

#include <gtest/gtest.h>

namespace kv::app {
namespace {

const std::string kToken(48, 'a');
const std::string kPhoneToken(48, 'p');
constexpr int kPort = 47317;

enum class Reached { kNone, kDesktop, kPhone };

struct Case {
  std::string name;
  std::string method = "GET";
  std::string path = "/api/state";
  std::string host = "127.0.0.1:47317";
  std::string cookie;
  std::string origin;
  std::string t;
  bool lan = false;
  std::string peer = "127.0.0.1";
  int want_status;
  std::string want_body;  // prefix; empty: not checked
  Reached want_inner = Reached::kNone;
  std::string want_cookie;  // the token a 303 sets; kToken when empty
};

TEST(GuardTest, RequestsPassOrStopInOrder) {
  const std::string good_cookie = "korvel_companion=" + kToken;
  const std::string phone_cookie = "korvel_companion=" + kPhoneToken;
  const std::vector<Case> cases = {
      {.name = "loopback with cookie", .cookie = good_cookie, .want_status = 200, .want_inner = Reached::kDesktop},
      {.name = "localhost", .host = "localhost:47317", .cookie = good_cookie, .want_status = 200, .want_inner = Reached::kDesktop},
      {.name = "ipv6 loopback", .host = "[::1]:47317", .cookie = good_cookie, .want_status = 200, .want_inner = Reached::kDesktop},
      {.name = "other port", .host = "127.0.0.1:8080", .cookie = good_cookie, .want_status = 403, .want_body = "unknown host\n"},
      {.name = "rebinding name", .host = "evil.example:47317", .cookie = good_cookie, .want_status = 403, .want_body = "unknown host\n"},
      {.name = "no port", .host = "127.0.0.1", .cookie = good_cookie, .want_status = 403},
      {.name = "padded port", .host = "127.0.0.1:047317", .cookie = good_cookie, .want_status = 403},
      {.name = "no host", .host = "", .cookie = good_cookie, .want_status = 403},
      {.name = "lan address while lan off", .host = "192.168.1.7:47317", .cookie = good_cookie, .want_status = 403},
      {.name = "lan address while lan on", .host = "192.168.1.7:47317", .cookie = good_cookie, .lan = true, .want_status = 200, .want_inner = Reached::kDesktop},
      {.name = "unknown lan address", .host = "192.168.1.8:47317", .cookie = good_cookie, .lan = true, .want_status = 403},
      {.name = "no cookie", .want_status = 401, .want_body = "<!doctype html>"},
      {.name = "wrong cookie", .cookie = "korvel_companion=" + std::string(48, 'b'), .want_status = 401},
      {.name = "short cookie", .cookie = "korvel_companion=aaa", .want_status = 401},
      {.name = "cookie among others", .cookie = "x=1; korvel_companion=" + kToken + "; y=2", .want_status = 200, .want_inner = Reached::kDesktop},
      {.name = "token link", .path = "/", .t = kToken, .want_status = 303},
      {.name = "wrong token link", .path = "/", .t = std::string(48, 'c'), .want_status = 401},
      {.name = "token link off the root", .t = kToken, .want_status = 401},
      {.name = "token link by POST", .method = "POST", .path = "/", .t = kToken, .want_status = 401},
      {.name = "bnet callback without cookie", .path = "/bnet/callback", .want_status = 200, .want_inner = Reached::kDesktop},
      {.name = "bnet done without cookie", .path = "/bnet/done", .want_status = 200, .want_inner = Reached::kDesktop},
      {.name = "bnet callback foreign host", .path = "/bnet/callback", .host = "evil:47317", .want_status = 403},
      {.name = "bnet callback by POST", .method = "POST", .path = "/bnet/callback", .want_status = 401},
      {.name = "same-origin POST", .method = "POST", .path = "/api/window", .cookie = good_cookie, .origin = "http://127.0.0.1:47317", .want_status = 200, .want_inner = Reached::kDesktop},
      {.name = "POST without origin", .method = "POST", .path = "/api/window", .cookie = good_cookie, .want_status = 200, .want_inner = Reached::kDesktop},
      {.name = "POST from localhost origin to 127.0.0.1", .method = "POST", .host = "localhost:47317", .cookie = good_cookie, .origin = "http://127.0.0.1:47317", .want_status = 403, .want_body = "cross-origin request refused\n"},
      {.name = "foreign origin", .method = "POST", .cookie = good_cookie, .origin = "https://evil.example", .want_status = 403},
      {.name = "null origin", .method = "POST", .cookie = good_cookie, .origin = "null", .want_status = 403},
      // Peers: this PC and the home network only; the network signs in with the phone token.
      {.name = "public peer", .cookie = good_cookie, .peer = "203.0.113.5", .want_status = 403,
       .want_body = "only devices on your home network can open Wayloom Companion\n"},
      {.name = "unknown peer", .cookie = good_cookie, .peer = "", .want_status = 403},
      {.name = "phone cookie on this PC", .cookie = phone_cookie, .want_status = 200, .want_inner = Reached::kPhone},
      {.name = "phone on the lan", .host = "192.168.1.7:47317", .cookie = phone_cookie, .lan = true, .peer = "192.168.1.40", .want_status = 200, .want_inner = Reached::kPhone},
      {.name = "phone on link-local ipv6", .host = "192.168.1.7:47317", .cookie = phone_cookie, .lan = true, .peer = "fe80::1", .want_status = 200, .want_inner = Reached::kPhone},
      {.name = "phone in 172.16/12", .host = "192.168.1.7:47317", .cookie = phone_cookie, .lan = true, .peer = "172.20.0.9", .want_status = 200, .want_inner = Reached::kPhone},
      {.name = "phone in 172.32", .host = "192.168.1.7:47317", .cookie = phone_cookie, .lan = true, .peer = "172.32.0.9", .want_status = 403},
      {.name = "dashboard cookie from the lan", .host = "192.168.1.7:47317", .cookie = good_cookie, .lan = true, .peer = "192.168.1.40", .want_status = 401},
      {.name = "phone link from the lan", .path = "/", .host = "192.168.1.7:47317", .t = kPhoneToken, .lan = true, .peer = "192.168.1.40", .want_status = 303, .want_cookie = kPhoneToken},
      {.name = "dashboard link from the lan", .path = "/", .host = "192.168.1.7:47317", .t = kToken, .lan = true, .peer = "192.168.1.40", .want_status = 401},
      {.name = "bnet callback from the lan", .path = "/bnet/callback", .host = "192.168.1.7:47317", .lan = true, .peer = "192.168.1.40", .want_status = 401},
      {.name = "phone cross-origin POST", .method = "POST", .cookie = phone_cookie, .origin = "https://evil.example", .want_status = 403},
  };
  for (const auto& c : cases) {
    Reached reached = Reached::kNone;
    GuardOptions options{kPort, kToken, [&] { return c.lan; },
                         [] { return std::vector<std::string>{"192.168.1.7", "10.0.0.2"}; },
                         [] { return kPhoneToken; }};
    auto reach = [&](Reached which) {
      return [&reached, which](const Context&, const web::Request&, web::Response& res) {
        reached = which;
        res.status = 200;
      };
    };
    auto handler = guard(options, reach(Reached::kDesktop), reach(Reached::kPhone));
    web::Request req;
    req.remote_address = c.peer;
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
    if (reached != Reached::kNone) {
      EXPECT_EQ(res.headers.Get("X-Frame-Options"), "DENY") << c.name;
    }
    if (c.want_status == 403) {
      EXPECT_EQ(res.headers.Get("Content-Type"), "text/plain; charset=utf-8");
    }
    if (c.want_status == 303) {
      EXPECT_EQ(res.headers.Get("Location"), "/");
      EXPECT_EQ(res.headers.Get("Set-Cookie"),
                "korvel_companion=" + (c.want_cookie.empty() ? kToken : c.want_cookie) +
                    "; Path=/; Max-Age=34560000; HttpOnly; SameSite=Strict") << c.name;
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

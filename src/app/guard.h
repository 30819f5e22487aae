// The guard every request passes before the route table: the peer check
// (loopback and the home network only), the Host check (against DNS
// rebinding), the Battle.net redirect pages, the token links that set the
// dashboard's or a phone's cookie, the cookie check, the cross-origin check
// for POST, and the security headers. Requests signed in with the phone
// token go to a handler of their own. Keeps only what it was built with, so
// it is safe from any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "web/http_server.h"

namespace kv::app {

inline constexpr std::string_view kCookieName = "korvel_companion";

struct GuardOptions {
  int port = 0;
  std::string token;
  // Whether the `lan` setting is on now (asked at every request).
  std::function<bool()> lan_on;
  // The machine's private IPv4 addresses (asked only while `lan` is on).
  std::function<std::vector<std::string>()> lan_addresses;
  // The phone token as it is now; "" when there is none.
  std::function<std::string()> phone_token;
};

// `desktop` answers requests from this PC signed in with the dashboard
// token; `phone` those signed in with the phone token. The dashboard token
// counts only from a loopback peer, so it never works over the network.
web::Handler guard(GuardOptions options, web::Handler desktop, web::Handler phone);

void secureHeaders(web::Response& response);
bool allowedHost(std::string_view host_header, int port, bool lan_on,
                 const std::function<std::vector<std::string>()>& lan_addresses);
// The port of the request's Host header; 0 when none or not a number.
int portOf(const web::Request& request);
// The value of the first cookie called `name`, if any.
std::optional<std::string> CookieValue(const web::Request& request, std::string_view name);
// Constant-time comparison; different lengths never match.
bool SameToken(std::string_view a, std::string_view b);

}  // namespace kv::app

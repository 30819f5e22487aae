#include "app/guard.h"

#include <sodium.h>

#include <charconv>

#include "app/router.h"
#include "platform/net.h"

namespace kv::app {
namespace {

constexpr std::string_view kUnauthorizedPage =
    "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>Wayloom Companion</title></head>"
    "<body style=\"font:16px system-ui,sans-serif;padding:2rem;background:#111;color:#eee\">"
    "<h1>Wayloom Companion</h1>"
    "<p>Open this page from the Wayloom Companion app (it opens it for you when it starts), "
    "or scan the phone code it shows.</p></body></html>\n";

// The cookie that keeps a browser signed in with `token`.
std::string CookieFor(const std::string& token) {
  return std::string(kCookieName) + "=" + token + "; Path=/; Max-Age=34560000; HttpOnly; SameSite=Strict";
}

// Splits "host:port" and "[v6]:port" the way Go's net.SplitHostPort does.
bool SplitHostPort(std::string_view hostport, std::string_view& host, std::string_view& port) {
  if (!hostport.empty() && hostport.front() == '[') {
    const auto close = hostport.find(']');
    if (close == std::string_view::npos || close + 1 >= hostport.size() || hostport[close + 1] != ':') {
      return false;
    }
    host = hostport.substr(1, close - 1);
    port = hostport.substr(close + 2);
    return true;
  }
  const auto colon = hostport.rfind(':');
  if (colon == std::string_view::npos) return false;
  host = hostport.substr(0, colon);
  if (host.find(':') != std::string_view::npos) return false;  // IPv6 without brackets
  port = hostport.substr(colon + 1);
  return true;
}

}  // namespace

bool SameToken(std::string_view a, std::string_view b) {
  if (a.size() != b.size() || a.empty()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

void secureHeaders(web::Response& response) {
  response.headers.Set("X-Content-Type-Options", "nosniff");
  response.headers.Set("X-Frame-Options", "DENY");
  response.headers.Set("Referrer-Policy", "no-referrer");
  response.headers.Set("Content-Security-Policy",
                      "default-src 'self'; img-src 'self' data:; style-src 'self'; "
                      "script-src 'self'; connect-src 'self'");
}

bool allowedHost(std::string_view host_header, int port, bool lan_on,
                 const std::function<std::vector<std::string>()>& lan_addresses) {
  std::string_view host, port_text;
  if (!SplitHostPort(host_header, host, port_text)) return false;
  if (port_text != std::to_string(port)) return false;
  if (host == "localhost" || host == "127.0.0.1" || host == "::1") return true;
  if (!lan_on || !lan_addresses) return false;
  for (const auto& address : lan_addresses()) {
    if (host == address) return true;
  }
  return false;
}

int portOf(const web::Request& request) {
  std::string_view host, port_text;
  const std::string header = request.headers.Get("Host");
  if (!SplitHostPort(header, host, port_text)) return 0;
  int port = 0;
  const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (ec != std::errc() || end != port_text.data() + port_text.size()) return 0;
  return port;
}

std::optional<std::string> CookieValue(const web::Request& request, std::string_view name) {
  for (const std::string& header : request.headers.All("Cookie")) {
    std::string_view rest(header);
    while (!rest.empty()) {
      const auto semi = rest.find(';');
      std::string_view part = rest.substr(0, semi);
      rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
      while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
      while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
      const auto eq = part.find('=');
      if (eq == std::string_view::npos || part.substr(0, eq) != name) continue;
      std::string_view value = part.substr(eq + 1);
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      return std::string(value);
    }
  }
  return std::nullopt;
}

web::Handler guard(GuardOptions options, web::Handler desktop, web::Handler phone) {
  return [options = std::move(options), desktop = std::move(desktop), phone = std::move(phone)](
             const Context& ctx, const web::Request& req, web::Response& res) {
    const platform::AddressRange peer = platform::RangeOf(req.remote_address);
    if (peer == platform::AddressRange::kOther) {
      PlainError(res, 403, "only devices on your home network can open Wayloom Companion");
      return;
    }
    const bool from_this_pc = peer == platform::AddressRange::kLoopback;
    const std::string host = req.headers.Get("Host");
    const bool lan_on = options.lan_on && options.lan_on();
    if (!allowedHost(host, options.port, lan_on, options.lan_addresses)) {
      PlainError(res, 403, "unknown host");
      return;
    }
    if (from_this_pc && req.method == "GET" && (req.path == "/bnet/callback" || req.path == "/bnet/done")) {
      secureHeaders(res);
      desktop(ctx, req, res);
      return;
    }
    // Which handler the presented token opens; the phone token is looked
    // up only when the dashboard's does not match.
    auto signed_in = [&](const std::string& token) -> const web::Handler* {
      if (from_this_pc && SameToken(token, options.token)) return &desktop;
      if (options.phone_token && SameToken(token, options.phone_token())) return &phone;
      return nullptr;
    };
    const std::string t = req.Param("t").value_or("");
    if (!t.empty() && req.method == "GET" && req.path == "/" && signed_in(t) != nullptr) {
      res.headers.Set("Set-Cookie", CookieFor(t));
      res.headers.Set("Location", "/");
      res.status = 303;
      res.Send("<a href=\"/\">See Other</a>.\n\n", "text/html; charset=utf-8");
      return;
    }
    const auto cookie = CookieValue(req, kCookieName);
    if (const web::Handler* inner = cookie ? signed_in(*cookie) : nullptr) {
      const std::string origin = req.headers.Get("Origin");
      if (req.method == "POST" && !origin.empty() && !origin.ends_with("//" + host)) {
        PlainError(res, 403, "cross-origin request refused");
        return;
      }
      secureHeaders(res);
      (*inner)(ctx, req, res);
      return;
    }
    res.status = 401;
    res.Send(std::string(kUnauthorizedPage), "text/html; charset=utf-8");
  };
}

}  // namespace kv::app

#include "app/account_client.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "base/http_client.h"
#include "platform/net.h"

namespace kv::app {

const Sentinel kSignedOut{"signed out"};

namespace {

// The service's error body.
struct serviceMessage {
  std::string message;
};
KV_JSON_FIELDS(serviceMessage, json::Field("message", &serviceMessage::message))
struct serviceError {
  serviceMessage error;
};
KV_JSON_FIELDS(serviceError, json::Field("error", &serviceError::error))

// "127.x.y.z" with four decimal parts.
bool IsLoopbackIPv4(std::string_view host) {
  int parts = 0;
  size_t start = 0;
  std::string_view first;
  while (start <= host.size()) {
    const size_t dot = std::min(host.find('.', start), host.size());
    const std::string_view part = host.substr(start, dot - start);
    if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) return false;
    if (std::stoi(std::string(part)) > 255) return false;
    if (parts++ == 0) first = part;
    start = dot + 1;
  }
  return parts == 4 && first == "127";
}

bool IsLoopbackHost(std::string host) {
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  return host == "localhost" || host == "::1" || IsLoopbackIPv4(host);
}

}  // namespace

Result<std::string> CheckedAccountAddress(const std::string& server) {
  if (server.empty()) return Error(std::string(kNotAvailable));
  if (server.starts_with("https://")) return server;
  if (!server.starts_with("http://")) return Error(std::string(kPlainHttp));
  std::string authority = server.substr(7);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  std::string host;
  if (authority.starts_with("[")) {
    host = authority.substr(1, authority.find(']') - 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  if (!IsLoopbackHost(host)) return Error(std::string(kPlainHttp));
  return server;
}

std::string DeviceName() {
  const std::string name = platform::HostName();
  return name.empty() ? "A PC" : name;
}

Result<std::string> AccountClient::Send(const Context& ctx, std::string_view method, std::string_view path,
                                        const std::string& token, const std::optional<std::string>& body) const {
  auto address = CheckedAccountAddress(server_());
  if (!address) return address.error();
  http::Request request;
  request.method = std::string(method);
  request.url = *address + std::string(path);
  request.headers.push_back({"Content-Type", "application/json"});
  if (!token.empty()) request.headers.push_back({"Authorization", "Bearer " + token});
  if (body) request.body = *body;
  request.timeout = kAccountTimeout;
  request.max_reply = kAccountReplyCap;
  request.over_cap = http::OverCap::kCut;
  auto reply = http::Client().Do(ctx, request);
  if (!reply) return Error::User(std::string(kUnreachable), reply.error());
  if (reply->status == 401 && !token.empty()) return Error(kSignedOut);
  if (reply->status < 300) return std::move(reply->body);
  serviceError failure;
  if (json::Decode(reply->body, failure) && !failure.error.message.empty()) return Error(failure.error.message);
  return Error(fmt::format("Wayloom server error ({})", reply->status));
}

}  // namespace kv::app

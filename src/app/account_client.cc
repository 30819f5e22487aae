#include "app/account_client.h"


#include <fmt/format.h>

#include "advisor/selection.h"
#include "advisor/service_error.h"
#include "base/http_client.h"
#include "platform/net.h"

namespace kv::app {

const Sentinel kSignedOut{"signed out"};

Result<std::string> CheckedAccountAddress(const std::string& server) {
  if (server.empty()) return Error(std::string(kNotAvailable));
  if (!advisor::SafeForToken(server)) return Error(std::string(kPlainHttp));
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
  if (auto message = advisor::ServiceErrorMessage(reply->body); !message.empty()) return Error(message);
  return Error(fmt::format("Wayloom server error ({})", reply->status));
}

}  // namespace kv::app

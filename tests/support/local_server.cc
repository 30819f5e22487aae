#include "support/local_server.h"

#include <stdexcept>

#include "platform/net.h"
#include "platform/socket.h"

namespace kv::testing {

LocalServer::LocalServer() = default;

LocalServer::~LocalServer() {
  // Shutting down with no wait lets the serving thread finish, so the join below doesn't block.
  if (server_) server_->Shutdown(std::chrono::milliseconds(0));
  if (thread_.joinable()) thread_.join();
}

void LocalServer::Handle(const std::string& method, const std::string& pattern, Handler handler) {
  routes_.push_back({method, std::regex(pattern), std::move(handler)});
}

void LocalServer::Serve(const Context& ctx, const web::Request& request, web::Response& response) const {
  for (const Route& route : routes_) {
    // regex_match needs the whole path to match, so "/token" doesn't serve "/token/x"; the first
    // matching route wins.
    if (route.method == request.method && std::regex_match(request.path, route.pattern)) {
      route.handler(ctx, request, response);
      return;
    }
  }
  response.status = 404;
  response.Send("404 page not found\n", "text/plain; charset=utf-8");
}

void LocalServer::Start() {
  auto fd = platform::ListenTCP("127.0.0.1", 0);
  if (!fd) throw std::runtime_error("can't bind a test server: " + fd.error().Text());
  // Binding to port 0 lets the system choose, so the port is read back for url() and port().
  port_ = platform::LocalPort(*fd);
  server_ = std::make_unique<web::HttpServer>(
      [this](const Context& ctx, const web::Request& request, web::Response& response) {
        Serve(ctx, request, response);
      },
      web::ServerOptions{.workers = 32});
  thread_ = std::thread([this, fd = *fd] { (void)server_->Serve(fd); });
}

std::string LocalServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int FreePort() {
  auto fd = platform::ListenTCP("127.0.0.1", 0);
  // 0 signals that no socket could be bound.
  if (!fd) return 0;
  const int port = platform::LocalPort(*fd);
  platform::CloseSocket(*fd);
  return port;
}

}  // namespace kv::testing

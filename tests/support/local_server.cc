#include "support/local_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace kv::testing {

LocalServer::LocalServer() = default;

LocalServer::~LocalServer() {
  if (server_) server_->Shutdown(std::chrono::milliseconds(0));
  if (thread_.joinable()) thread_.join();
}

void LocalServer::Handle(const std::string& method, const std::string& pattern, Handler handler) {
  routes_.push_back({method, std::regex(pattern), std::move(handler)});
}

void LocalServer::Serve(const Context& ctx, const web::Request& request, web::Response& response) const {
  for (const Route& route : routes_) {
    if (route.method == request.method && std::regex_match(request.path, route.pattern)) {
      route.handler(ctx, request, response);
      return;
    }
  }
  response.status = 404;
  response.Send("404 page not found\n", "text/plain; charset=utf-8");
}

void LocalServer::Start() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 512) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("can't bind a test server");
  }
  port_ = ntohs(addr.sin_port);
  server_ = std::make_unique<web::HttpServer>(
      [this](const Context& ctx, const web::Request& request, web::Response& response) {
        Serve(ctx, request, response);
      },
      web::ServerOptions{.workers = 32});
  thread_ = std::thread([this, fd] { (void)server_->Serve(fd); });
}

std::string LocalServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

}  // namespace kv::testing

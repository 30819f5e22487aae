// LocalServer: an HTTP server on 127.0.0.1 and a free port, running on a
// thread of its own for the life of the object, with a small table of
// routes. Fakes of outside services build on it.
#pragma once

#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "web/http_server.h"

namespace kv::testing {

class LocalServer {
 public:
  // Takes the request's context, which ends when the client hangs up.
  using Handler = web::Handler;

  LocalServer();
  ~LocalServer();

  // Answers `method` requests whose whole path matches `pattern` (a
  // regular expression); routes are tried in the order they were added.
  void Handle(const std::string& method, const std::string& pattern, Handler handler);
  // Starts serving; add the routes first.
  void Start();
  int port() const { return port_; }
  std::string url(const std::string& path = "") const;

 private:
  struct Route {
    std::string method;
    std::regex pattern;
    Handler handler;
  };
  void Serve(const Context& ctx, const web::Request& request, web::Response& response) const;

  std::vector<Route> routes_;
  std::unique_ptr<web::HttpServer> server_;
  std::thread thread_;
  int port_ = 0;
};

// A port on 127.0.0.1 that was free a moment ago, for a program under test
// to listen on.
int FreePort();

}  // namespace kv::testing

// LocalServer: an httplib server on 127.0.0.1 and a free port, running on a
// thread of its own for the life of the object. Fakes of outside services
// build on it.
#pragma once

#include <httplib.h>

#include <string>
#include <thread>

namespace kv::testing {

class LocalServer {
 public:
  LocalServer();
  ~LocalServer();

  httplib::Server& server() { return server_; }
  // Starts serving; register the routes first.
  void Start();
  int port() const { return port_; }
  std::string url(const std::string& path = "") const;

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// A port on 127.0.0.1 that was free a moment ago, for a program under test
// to listen on.
int FreePort();

}  // namespace kv::testing

// HttpServer: the local dashboard's HTTP transport. cpp-httplib carries the
// bytes on a pool of workers; every request, whatever its method, goes to
// one Handler with a context that ends when the server shuts down, so that
// long-lived event streams end with it. Serve() runs on its own thread;
// Shutdown() may be called from any thread.
#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>

#include "base/context.h"
#include "base/result.h"

namespace kv::app {

// One request. `ctx` ends when the server shuts down.
using Handler =
    std::function<void(const Context& ctx, const httplib::Request& request, httplib::Response& response)>;

struct ServerOptions {
  // Workers; each open event stream holds one.
  size_t workers = 32;
  std::chrono::seconds read_header_timeout{10};
  // Largest request body read at all; handlers cap further.
  size_t max_body = (8u << 20) + (64u << 10);
};

// Tells whether the client of a request has gone away, for handlers that
// hold a connection open (event streams): a closed connection is otherwise
// noticed only at the next write.
class ClientWatch {
 public:
  explicit ClientWatch(const httplib::Request& request);
  bool Gone() const;

 private:
  int fd_;  // the request's connection; -1 when it could not be found
};

class HttpServer {
 public:
  HttpServer(Handler handler, ServerOptions options = {});
  ~HttpServer();

  // Serves on an already listening socket (taking it over) until Shutdown.
  Status Serve(int listen_fd);
  // Ends open streams and stops serving; waits at most `grace` for Serve
  // to return.
  void Shutdown(std::chrono::milliseconds grace);

 private:
  class Server;
  std::unique_ptr<Server> server_;
  Context ctx_;  // ended by Shutdown
};

}  // namespace kv::app

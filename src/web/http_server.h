// HttpServer: the local HTTP/1.1 transport. One event loop owns every
// connection: accepting, reading request headers and writing answers, so an
// idle or slow connection costs a socket and a few kilobytes, never a
// thread. Handlers are our own synchronous code and run on a bounded pool of
// workers; event streams are written from the loop. Serve() runs the loop on
// the calling thread; Shutdown() may be called from any thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "base/context.h"
#include "base/result.h"
#include "web/http_message.h"

namespace kv::web {

// Answers one request. `ctx` is the request's own context: it ends when the
// client hangs up (even while the handler writes nothing), when the answer
// is complete, or when the server shuts down. Work a handler starts that
// must outlive its request takes a context of its own.
using Handler = std::function<void(const Context& ctx, const Request& request, Response& response)>;

struct ServerOptions {
  // Workers that run handlers.
  size_t workers = 16;
  // The whole request header must arrive within this time (also the time
  // an idle kept-alive connection may wait for its next request).
  std::chrono::milliseconds read_header_timeout{10000};
  // The whole request header, cookies included, is at most this long.
  size_t max_header_bytes = 64 << 10;
};

class HttpServer {
 public:
  explicit HttpServer(Handler handler, ServerOptions options = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Serves on an already listening socket (taking it over) until Shutdown.
  Status Serve(int listen_fd);
  // Stops accepting, closes idle connections and event streams, lets
  // running handlers finish for at most `grace`, then closes everything.
  // Returns once Serve has returned (or at once if it never ran).
  void Shutdown(std::chrono::milliseconds grace);

  // Open connections (for tests and benchmarks).
  size_t ConnectionCount() const;

  // The loop and its connections; only the transport's own code sees it.
  class Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace kv::web

#include "app/http_server.h"

#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/net.h"

namespace kv::app {

// httplib's server, fed a socket we bound ourselves (so that a busy port
// gives the system's exact reason).
class HttpServer::Server : public httplib::Server {
 public:
  void Adopt(int fd) { svr_sock_ = fd; }

  enum class Phase { kIdle, kServing, kStopped };
  std::mutex mu;
  std::condition_variable phase_changed;
  Phase phase = Phase::kIdle;  // guarded by mu
};

ClientWatch::ClientWatch(const httplib::Request& request)
    : fd_(platform::FindConnection(request.local_addr, request.local_port, request.remote_addr,
                                   request.remote_port)) {}

bool ClientWatch::Gone() const { return fd_ >= 0 && platform::PeerHungUp(fd_); }

HttpServer::HttpServer(Handler handler, ServerOptions options)
    : server_(std::make_unique<Server>()), ctx_(Context::Background().WithCancel()) {
  auto route = [handler = std::move(handler), ctx = ctx_](const httplib::Request& req,
                                                          httplib::Response& res) {
    handler(ctx, req, res);
  };
  const httplib::Server::Handler all(route);
  server_->Get(".*", all);
  server_->Post(".*", all);
  server_->Put(".*", all);
  server_->Patch(".*", all);
  server_->Delete(".*", all);
  server_->Options(".*", all);
  const size_t workers = options.workers;
  server_->new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  server_->set_read_timeout(options.read_header_timeout);
  server_->set_payload_max_length(options.max_body);
  server_->set_keep_alive_timeout(2);
}

HttpServer::~HttpServer() { Shutdown(std::chrono::milliseconds(0)); }

Status HttpServer::Serve(int listen_fd) {
  {
    std::scoped_lock lock(server_->mu);
    if (ctx_.Done()) {
      ::close(listen_fd);
      return Ok();
    }
    server_->phase = Server::Phase::kServing;
  }
  server_->Adopt(listen_fd);
  const bool ok = server_->listen_after_bind();
  {
    std::scoped_lock lock(server_->mu);
    server_->phase = Server::Phase::kStopped;
  }
  server_->phase_changed.notify_all();
  if (!ok && !ctx_.Done()) return Error("http: the server stopped unexpectedly");
  return Ok();
}

void HttpServer::Shutdown(std::chrono::milliseconds grace) {
  ctx_.Cancel();
  const auto end = std::chrono::steady_clock::now() + grace;
  std::unique_lock lock(server_->mu);
  // stop() does nothing until the listener runs, so ask until it has ended.
  while (server_->phase == Server::Phase::kServing) {
    server_->stop();
    if (std::chrono::steady_clock::now() >= end) break;
    server_->phase_changed.wait_for(lock, std::chrono::milliseconds(10));
  }
}

}  // namespace kv::app

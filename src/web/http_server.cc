#include "web/http_server.h"

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <ctime>
#include <future>
#include <mutex>
#include <optional>
#include <unordered_set>

#include <fmt/format.h>

#include "base/civil_time.h"
#include "base/worker_pool.h"
#include "platform/memory.h"
#include "platform/socket.h"
#include "web/event_stream.h"

namespace kv::web {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// How long the hang-up watch waits before it looks at a readable socket again.
constexpr auto kWatchPause = 20ms;

// How often a handler waiting on the loop checks that the loop still runs.
constexpr auto kLoopCheck = 50ms;

std::string HttpDate() {
  const std::tm tm = ToCivilUtc(std::time(nullptr)).tm;
  char text[40];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return text;
}

// The path part of a request target, percent-decoded ("+" stays as it is).
std::string DecodePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && std::isxdigit(static_cast<unsigned char>(path[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
      out.push_back(static_cast<char>(std::stoi(std::string(path.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(path[i]);
    }
  }
  return out;
}

// The status line and header fields of an answer.
std::string ResponseHead(int status, const Headers& headers, bool close, bool http10_keep_alive) {
  std::string head = fmt::format("HTTP/1.1 {} {}\r\n", status,
                                 std::string_view(bhttp::obsolete_reason(static_cast<bhttp::status>(status))));
  for (const auto& [name, value] : headers.fields()) {
    head += name;
    head += ": ";
    head += value;
    head += "\r\n";
  }
  if (close) head += "Connection: close\r\n";
  if (http10_keep_alive) head += "Connection: keep-alive\r\n";
  head += "Date: " + HttpDate() + "\r\n\r\n";
  return head;
}

bool BodyForbidden(int status) { return status == 204 || status == 304 || (status >= 100 && status < 200); }

}  // namespace

class Connection;

class HttpServer::Impl : public std::enable_shared_from_this<HttpServer::Impl> {
 public:
  Impl(Handler handler, ServerOptions options)
      : handler(std::move(handler)), options(options), pool(options.workers) {}

  void Accept();
  void BeginShutdown(std::chrono::milliseconds grace);
  void Forget(Connection* connection);
  // Runs `task` on the loop.
  template <class F>
  void Post(F&& task) {
    asio::post(io, std::forward<F>(task));
  }
  bool LoopRunning() const { return running.load(); }

  // Constant after construction.
  const Handler handler;
  const ServerOptions options;
  const Context ctx = Context::Background().WithCancel();  // ended by Shutdown

  asio::io_context io{1};
  std::optional<tcp::acceptor> acceptor;  // loop thread only
  std::optional<asio::steady_timer> retry_timer, grace_timer;
  std::unordered_set<Connection*> connections;  // loop thread only
  std::atomic<size_t> connection_count{0};
  size_t connection_peak = 0;  // since memory was last given back; loop thread only
  std::atomic<bool> running{false};
  bool shutting_down = false;  // loop thread only
  WorkerPool pool;  // runs the handlers

  enum class Phase { kIdle, kServing, kStopped };
  std::mutex mu;  // guards phase
  std::condition_variable phase_changed;
  Phase phase = Phase::kIdle;
};

// One client connection. Lives on the loop; handlers reach it only by
// posting onto the loop.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(std::shared_ptr<HttpServer::Impl> server, tcp::socket socket)
      : server_(std::move(server)), stream_(std::move(socket)), buffer_(server_->options.max_header_bytes + 4096) {}

  void Start() {
    server_->connections.insert(this);
    ++server_->connection_count;
    ReadHeader();
  }

  // Called on the loop when the server shuts down: idle connections and
  // streams close now, busy ones after their answer.
  void OnShutdown() {
    if (state_ == State::kReading || state_ == State::kStreaming) {
      Close();
    } else {
      close_after_ = true;
    }
  }

  void Close() {
    if (state_ == State::kClosed) return;
    state_ = State::kClosed;
    if (request_ctx_) request_ctx_->Cancel();
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
    if (events_) events_->Closed();
    server_->Forget(this);
  }

 private:
  enum class State { kReading, kHandling, kStreaming, kClosed };

  // A kept-alive connection waits for its next request without a time
  // limit and without a buffer; the header limit starts with its first byte.
  void AwaitRequest() {
    state_ = State::kReading;
    if (server_->shutting_down) return Close();
    parser_.reset();
    if (buffer_.size() > 0) return ReadHeader();
    buffer_.shrink_to_fit();
    stream_.socket().async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
      if (self->state_ == State::kClosed) return;
      if (ec) return self->Close();
      self->ReadHeader();
    });
  }

  void ReadHeader() {
    state_ = State::kReading;
    if (server_->shutting_down) return Close();
    parser_.emplace();
    parser_->header_limit(static_cast<uint32_t>(server_->options.max_header_bytes));
    parser_->body_limit(boost::none);
    stream_.expires_after(server_->options.read_header_timeout);
    bhttp::async_read_header(stream_, buffer_, *parser_,
                             [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
  }

  void OnHeader(beast::error_code ec) {
    if (state_ == State::kClosed) return;
    stream_.expires_never();
    if (ec) {
      if (ec == bhttp::error::header_limit) return Refuse(431, "431 Request Header Fields Too Large");
      if (ec.category() == bhttp::make_error_code(bhttp::error::end_of_stream).category() && ec != bhttp::error::end_of_stream &&
          ec != bhttp::error::partial_message) {
        return Refuse(400, "400 Bad Request");
      }
      return Close();
    }
    auto request = std::make_shared<Request>();
    const auto& message = parser_->get();
    request->method = std::string(message.method_string());
    request->target = std::string(message.target());
    std::string_view target = request->target;
    if (!target.starts_with('/') && target != "*") {
      // Absolute form: drop the scheme and the authority.
      const size_t scheme = target.find("://");
      const size_t slash = scheme == std::string_view::npos ? target.npos : target.find('/', scheme + 3);
      target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
    const size_t question = target.find('?');
    request->path = DecodePath(target.substr(0, question));
    if (question != std::string_view::npos) request->query = std::string(target.substr(question + 1));
    for (const auto& field : message) {
      request->headers.Add(std::string(field.name_string()), std::string(field.value()));
    }
    beast::error_code ignored;
    const auto remote = stream_.socket().remote_endpoint(ignored);
    request->remote_address = remote.address().to_string();
    request->remote_port = remote.port();
    keep_alive_ = message.keep_alive();
    http10_ = message.version() == 10;
    head_only_ = request->method == "HEAD";
    request->read_body = [weak = weak_from_this(), server = server_](size_t limit) -> Result<std::string> {
      auto done = std::make_shared<std::promise<Result<std::string>>>();
      auto future = done->get_future();
      server->Post([weak, limit, done] {
        if (auto self = weak.lock()) {
          self->ReadBody(limit, done);
        } else {
          done->set_value(Error("http: connection closed"));
        }
      });
      return Await(*server, future, Result<std::string>(Error("http: server closed")));
    };

    state_ = State::kHandling;
    const Context ctx = server_->ctx.WithCancel();
    request_ctx_ = ctx;
    WatchWhileHandling();
    auto self = shared_from_this();
    server_->pool.Post([self, request, ctx] {
      auto response = std::make_shared<Response>();
      self->server_->handler(ctx, *request, *response);
      if (response->chunks) {
        self->StreamChunks(*response, ctx);
        return;
      }
      self->server_->Post([self, response] { self->Answer(*response); });
    });
  }

  // While a request is being answered, a hang-up closes the connection and
  // so ends the request's context at once, even while its handler writes
  // nothing or has not read the body yet. The watch only looks: bytes the
  // client sends meanwhile stay for the body or the next request.
  void WatchWhileHandling() {
    if (platform::PeerHungUp(stream_.socket().native_handle())) return Close();
    const uint64_t watch = watch_generation_;
    stream_.socket().async_wait(tcp::socket::wait_read, [self = shared_from_this(), watch](beast::error_code ec) {
      if (ec || !self->Watching(watch)) return;
      if (platform::PeerHungUp(self->stream_.socket().native_handle())) return self->Close();
      // Readable but still there: the bytes wait for the handler (a body it
      // has not read yet, or a next request). Look again a little later
      // rather than wake on the same bytes in a tight loop.
      self->watch_pause_.expires_after(kWatchPause);
      self->watch_pause_.async_wait([self, watch](beast::error_code wait_error) {
        if (!wait_error && self->Watching(watch)) self->WatchWhileHandling();
      });
    });
  }
  bool Watching(uint64_t watch) const {
    return state_ != State::kClosed && request_ctx_ && watch == watch_generation_;
  }

  // The answer is complete: its context ends and the hang-up watch stops.
  void EndRequest() {
    if (!request_ctx_) return;
    request_ctx_->Cancel();
    request_ctx_.reset();
    ++watch_generation_;
    watch_pause_.cancel();
    beast::error_code ignored;
    stream_.socket().cancel(ignored);
  }

  // Waits for a result the loop delivers; gives `stopped` if the loop ends
  // before it does.
  template <class T>
  static T Await(HttpServer::Impl& server, std::future<T>& future, T stopped) {
    while (future.wait_for(kLoopCheck) != std::future_status::ready) {
      if (!server.LoopRunning()) return stopped;
    }
    return future.get();
  }

  void ReadBody(size_t limit, const std::shared_ptr<std::promise<Result<std::string>>>& done) {
    if (state_ == State::kClosed) return done->set_value(Error("http: connection closed"));
    if (parser_->is_done()) return done->set_value(std::move(parser_->get().body()));
    parser_->body_limit(static_cast<uint64_t>(limit));
    auto read = [self = shared_from_this(), done] {
      bhttp::async_read(self->stream_, self->buffer_, *self->parser_, [self, done](beast::error_code ec, size_t) {
        if (ec == bhttp::error::body_limit) {
          self->close_after_ = true;
          return done->set_value(Error("http: request body too large"));
        }
        if (ec) {
          self->close_after_ = true;
          return done->set_value(Error("http: " + ec.message()));
        }
        done->set_value(std::move(self->parser_->get().body()));
      });
    };
    const auto& message = parser_->get();
    if (beast::iequals(message[bhttp::field::expect], "100-continue")) {
      static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      asio::async_write(stream_, asio::buffer(kContinue.data(), kContinue.size()),
                        [read, self = shared_from_this(), done](beast::error_code ec, size_t) {
                          if (ec) return done->set_value(Error("http: " + ec.message()));
                          read();
                        });
      return;
    }
    read();
  }

  // Whether the connection can carry another request after this answer.
  bool Reusable() const { return keep_alive_ && !close_after_ && parser_->is_done() && !server_->ctx.Done(); }

  void Answer(Response& response) {
    if (state_ == State::kClosed) return;
    EndRequest();
    if (response.events) return OpenEvents(response);
    const bool reuse = Reusable();
    const bool no_body = BodyForbidden(response.status);
    if (!no_body) response.headers.Set("Content-Length", std::to_string(response.body.size()));
    head_ = ResponseHead(response.status, response.headers, !reuse, reuse && http10_);
    body_ = (no_body || head_only_) ? std::string() : std::move(response.body);
    const std::array<asio::const_buffer, 2> buffers{asio::buffer(head_), asio::buffer(body_)};
    asio::async_write(stream_, buffers, [self = shared_from_this(), reuse](beast::error_code ec, size_t) {
      self->head_.clear();
      self->body_.clear();
      self->body_.shrink_to_fit();
      if (ec || !reuse) return self->Close();
      self->AwaitRequest();
    });
  }

  // A long-lived event stream: the head now, then whatever the stream
  // queues, written from the loop; a read on the socket tells when the
  // client leaves.
  void OpenEvents(Response& response) {
    events_ = std::move(response.events);
    response.headers.Set("Transfer-Encoding", "chunked");
    head_ = ResponseHead(response.status, response.headers, false, false);
    state_ = State::kStreaming;
    writing_ = true;
    asio::async_write(stream_, asio::buffer(head_), [self = shared_from_this()](beast::error_code ec, size_t) {
      self->writing_ = false;
      if (ec) return self->Close();
      std::weak_ptr<Connection> weak = self;
      self->events_->Bind([weak, server = self->server_] {
        server->Post([weak] {
          if (auto connection = weak.lock()) connection->DrainEvents();
        });
      });
      self->WatchForHangUp();
    });
  }

  void WatchForHangUp() {
    stream_.async_read_some(asio::buffer(discard_), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->Close();
      self->WatchForHangUp();  // anything a client sends here is ignored
    });
  }

  void DrainEvents() {
    if (state_ != State::kStreaming || writing_) return;
    bool ended = false;
    message_ = events_->Next(ended);
    if (message_) {
      writing_ = true;
      head_ = fmt::format("{:x}\r\n", message_->size());
      const std::array<asio::const_buffer, 3> buffers{asio::buffer(head_), asio::buffer(*message_),
                                                      asio::buffer("\r\n", 2)};
      asio::async_write(stream_, buffers, [self = shared_from_this()](beast::error_code ec, size_t) {
        self->writing_ = false;
        self->message_.reset();
        if (ec) return self->Close();
        self->DrainEvents();
      });
      return;
    }
    if (ended) {
      writing_ = true;
      asio::async_write(stream_, asio::buffer("0\r\n\r\n", 5),
                        [self = shared_from_this()](beast::error_code, size_t) { self->Close(); });
    }
  }

  // Runs on the handler's worker: the head, then each piece the handler's
  // producer writes, each written by the loop before the next is taken.
  class Chunks : public ChunkWriter {
   public:
    Chunks(std::shared_ptr<Connection> connection, Context ctx)
        : connection_(std::move(connection)), ctx_(std::move(ctx)) {}
    const Context& context() const override { return ctx_; }
    bool Write(std::string_view data) override {
      if (data.empty() || failed_) return !failed_;
      return Send(fmt::format("{:x}\r\n{}\r\n", data.size(), data));
    }
    bool Send(std::string text) {
      auto done = std::make_shared<std::promise<bool>>();
      auto future = done->get_future();
      auto connection = connection_;
      connection->server_->Post([connection, done, text = std::make_shared<std::string>(std::move(text))] {
        if (connection->state_ == State::kClosed) return done->set_value(false);
        asio::async_write(connection->stream_, asio::buffer(*text),
                          [connection, done, text](beast::error_code ec, size_t) {
                            if (ec) connection->Close();
                            done->set_value(!ec);
                          });
      });
      failed_ = !Await(*connection->server_, future, false);
      return !failed_;
    }

   private:
    std::shared_ptr<Connection> connection_;
    const Context ctx_;
    bool failed_ = false;
  };

  // Runs on the handler's worker, with the request's context.
  void StreamChunks(Response& response, const Context& ctx) {
    response.headers.Set("Transfer-Encoding", "chunked");
    const bool reuse = Reusable();
    Chunks chunks(shared_from_this(), ctx);
    if (chunks.Send(ResponseHead(response.status, response.headers, !reuse, false))) {
      response.chunks(chunks);
      chunks.Send("0\r\n\r\n");
    }
    server_->Post([self = shared_from_this(), reuse] {
      if (self->state_ == State::kClosed) return;
      self->EndRequest();
      if (!reuse) return self->Close();
      self->AwaitRequest();
    });
  }

  // A plain-text refusal before any handler ran, then the connection ends.
  void Refuse(int status, std::string_view text) {
    Headers headers;
    headers.Set("Content-Type", "text/plain; charset=utf-8");
    headers.Set("Content-Length", std::to_string(text.size()));
    head_ = ResponseHead(status, headers, true, false);
    head_ += text;
    state_ = State::kHandling;
    asio::async_write(stream_, asio::buffer(head_),
                      [self = shared_from_this()](beast::error_code, size_t) { self->Close(); });
  }

  const std::shared_ptr<HttpServer::Impl> server_;
  // Loop thread only.
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  State state_ = State::kReading;
  bool keep_alive_ = false;
  bool http10_ = false;
  bool head_only_ = false;
  bool close_after_ = false;
  bool writing_ = false;
  std::string head_;  // kept until written
  std::string body_;
  std::shared_ptr<EventStream> events_;
  std::optional<Context> request_ctx_;  // the context of the request being answered
  EventStream::Message message_;
  std::array<char, 256> discard_;
  asio::steady_timer watch_pause_{stream_.get_executor()};  // between looks of the hang-up watch
  uint64_t watch_generation_ = 0;                           // a new request's watch starts afresh
};

void HttpServer::Impl::Accept() {
  acceptor->async_accept([self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
    if (self->shutting_down || !self->acceptor->is_open()) return;
    if (ec) {
      // Out of descriptors or the like: try again shortly, as Go's server does.
      self->retry_timer.emplace(self->io, 50ms);
      self->retry_timer->async_wait([self](beast::error_code wait_error) {
        if (!wait_error) self->Accept();
      });
      return;
    }
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<Connection>(self, std::move(socket))->Start();
    self->Accept();
  });
}

void HttpServer::Impl::Forget(Connection* connection) {
  if (connections.erase(connection) != 0) --connection_count;
  // After a burst of connections has mostly gone, give its memory back.
  connection_peak = std::max(connection_peak, connections.size() + 1);
  if (connection_peak >= 256 && connections.size() <= connection_peak / 8) {
    connection_peak = connections.size();
    asio::post(io, [] { platform::ReleaseFreeMemory(); });
  }
  if (shutting_down && connections.empty()) io.stop();
}

void HttpServer::Impl::BeginShutdown(std::chrono::milliseconds grace) {
  if (shutting_down) return;
  shutting_down = true;
  beast::error_code ignored;
  if (acceptor) acceptor->close(ignored);
  if (retry_timer) retry_timer->cancel();
  // Closing removes a connection from the set, so walk a copy.
  const std::vector<Connection*> open(connections.begin(), connections.end());
  for (Connection* connection : open) connection->OnShutdown();
  if (connections.empty()) return io.stop();
  grace_timer.emplace(io, grace);
  grace_timer->async_wait([self = shared_from_this()](beast::error_code) {
    const std::vector<Connection*> left(self->connections.begin(), self->connections.end());
    for (Connection* connection : left) connection->Close();
    self->io.stop();
  });
}

HttpServer::HttpServer(Handler handler, ServerOptions options)
    : impl_(std::make_shared<Impl>(std::move(handler), options)) {}

HttpServer::~HttpServer() { Shutdown(0ms); }

Status HttpServer::Serve(int listen_fd) {
  {
    std::scoped_lock lock(impl_->mu);
    if (impl_->ctx.Done() || impl_->phase != Impl::Phase::kIdle) {
      platform::CloseSocket(listen_fd);
      return Ok();
    }
    impl_->phase = Impl::Phase::kServing;
  }
  beast::error_code ec;
  impl_->acceptor.emplace(impl_->io);
  impl_->acceptor->assign(platform::IsIPv6Socket(listen_fd) ? tcp::v6() : tcp::v4(),
                          static_cast<tcp::acceptor::native_handle_type>(listen_fd), ec);
  Status result;
  if (ec) {
    platform::CloseSocket(listen_fd);
    result = Error("http: " + ec.message());
  } else {
    impl_->running = true;
    impl_->Accept();
    impl_->io.run();
    impl_->running = false;
    if (!impl_->shutting_down) result = Error("http: the server stopped unexpectedly");
  }
  // Handlers still running see the ended context; then every connection
  // closes, and a last run of the loop lets their pending work go.
  impl_->pool.Stop();
  impl_->shutting_down = true;
  const std::vector<Connection*> left(impl_->connections.begin(), impl_->connections.end());
  for (Connection* connection : left) connection->Close();
  beast::error_code ignored;
  if (impl_->acceptor) impl_->acceptor->close(ignored);
  if (impl_->retry_timer) impl_->retry_timer->cancel();
  if (impl_->grace_timer) impl_->grace_timer->cancel();
  impl_->io.restart();
  impl_->io.run();
  {
    std::scoped_lock lock(impl_->mu);
    impl_->phase = Impl::Phase::kStopped;
  }
  impl_->phase_changed.notify_all();
  return result;
}

void HttpServer::Shutdown(std::chrono::milliseconds grace) {
  impl_->ctx.Cancel();
  std::unique_lock lock(impl_->mu);
  if (impl_->phase == Impl::Phase::kIdle) {
    impl_->phase = Impl::Phase::kStopped;
    return;
  }
  // Once stopped, nothing runs the loop again: a task left in it would keep
  // the server alive.
  if (impl_->phase == Impl::Phase::kStopped) return;
  asio::post(impl_->io, [impl = impl_, grace] { impl->BeginShutdown(grace); });
  // The loop ends by itself once the grace is over; allow it a moment more.
  impl_->phase_changed.wait_for(lock, grace + 1s, [&] { return impl_->phase == Impl::Phase::kStopped; });
}

size_t HttpServer::ConnectionCount() const { return impl_->connection_count.load(); }

}  // namespace kv::web

/*
 * Exercises HttpServer over real loopback sockets. Served starts a server on a kernel-chosen port
 * with Serve on a background thread, and stops and joins it when the test ends. Each test drives
 * it either with raw bytes through RawSocket or with http::Client, then checks the answer text and
 * whether the connection stays open. The tests cover keep-alive, body and header limits, chunked
 * answers, request contexts that end on hang-up or with the answer, EventStream's pending message,
 * and shutdown with a grace period.
 */
#include "web/http_server.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/http_client.h"
#include "support/raw_socket.h"
#include "web/event_stream.h"

namespace kv::web {
namespace {

using namespace std::chrono_literals;
using testing::RawSocket;

// A server on a free loopback port running `handler` until the test ends.
class Served {
 public:
  // The zeroed sockaddr_in leaves sin_port at 0, so bind lets the kernel pick a free port;
  // getsockname reads that port back before the server thread starts.
  explicit Served(Handler handler, ServerOptions options = {}) : server_(std::move(handler), options) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd, 128);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // result_ is written on the server thread and read only after Stop has joined it.
    thread_ = std::thread([this, fd] { result_ = server_.Serve(fd); });
  }
  // Stop may already have run, as in the shutdown test; the joinable check keeps the second call
  // from joining twice.
  ~Served() { Stop(0ms); }
  void Stop(std::chrono::milliseconds grace) {
    server_.Shutdown(grace);
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return port_; }
  std::string Url(const std::string& path) const { return fmt::format("http://127.0.0.1:{}{}", port_, path); }
  HttpServer& server() { return server_; }
  const Status& result() const { return result_; }

 private:
  // Declared first, so the server is fully built before the constructor body starts the thread
  // that calls Serve.
  HttpServer server_;
  std::thread thread_;
  int port_ = 0;
  Status result_;
};

// Echoes what it was given: method, decoded path, the "q" parameter, and
// the body (at most 16 bytes).
void Echo(const Context&, const Request& request, Response& response) {
  // When the body is over 16 bytes, the error text is echoed in place of the body, so clients can
  // see the refusal in the answer.
  const auto body = request.Body(16);
  response.headers.Set("X-Path", request.path);
  response.Send(fmt::format("{} {} q={} body={}", request.method, request.path, request.Param("q").value_or("-"),
                            body ? std::string(*body) : body.error().Text()),
                "text/plain");
}

// Five requests share one socket, so each answer must be complete and the connection must stay
// usable. The first case checks decoding: %20 and "+" become spaces, and %21 becomes "!".
TEST(HttpServerTest, RequestsAndAnswersOverOneConnection) {
  Served served(Echo);
  RawSocket client(served.port());
  struct Case {
    std::string request;
    std::string answer_start;
    std::string body;
  };
  const Case cases[] = {
      {"GET /a%20b/c?q=x+y%21 HTTP/1.1\r\nHost: h\r\n\r\n", "HTTP/1.1 200 OK\r\n", "GET /a b/c q=x y! body="},
      {"POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello", "HTTP/1.1 200 OK\r\n",
       "POST /p q=- body=hello"},
      {"POST /p HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
       "HTTP/1.1 200 OK\r\n", "POST /p q=- body=abcde"},
      {"POST /none HTTP/1.1\r\nHost: h\r\n\r\n", "HTTP/1.1 200 OK\r\n", "POST /none q=- body="},
      {"BREW /pot HTTP/1.1\r\nHost: h\r\n\r\n", "HTTP/1.1 200 OK\r\n", "BREW /pot q=- body="},
  };
  // Every answer arrives on the same kept-alive connection.
  for (const Case& c : cases) {
    ASSERT_TRUE(client.Send(c.request)) << c.request;
    const std::string answer = client.Receive(2s, c.body);
    EXPECT_EQ(answer.rfind(c.answer_start, 0), 0u) << answer;
    // The declared length must match the echoed text exactly; for the first case that is the 23
    // bytes of "GET /a b/c q=x y! body=".
    EXPECT_NE(answer.find(fmt::format("Content-Length: {}\r\n", c.body.size())), std::string::npos) << answer;
    EXPECT_NE(answer.find("\r\n\r\n" + c.body), std::string::npos) << answer;
  }
  // HEAD: the length of the body that GET would send, and no body.
  ASSERT_TRUE(client.Send("HEAD /h HTTP/1.1\r\nHost: h\r\n\r\n"));
  const std::string head = client.Receive(500ms);
  // GET /h would echo "HEAD /h q=- body=", which is 4+1+2+1+3+1+5 = 17 bytes.
  EXPECT_NE(head.find("Content-Length: 17\r\n"), std::string::npos) << head;
  // The answer ends right after the blank line that closes the headers, so no body bytes were
  // sent.
  EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n") << head;
  // HTTP/1.0 without keep-alive: answered, then closed.
  RawSocket old(served.port());
  // HTTP/1.0 without a keep-alive header means the server answers and then closes.
  ASSERT_TRUE(old.Send("GET /old HTTP/1.0\r\n\r\n"));
  const std::string answer = old.Receive(2s);
  EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << answer;
  EXPECT_NE(answer.find("GET /old"), std::string::npos);
}

// The cap is Echo's Body(16): 16 bytes are echoed and 17 are refused. The 2 MiB case goes through
// a client that sends the 100-continue expectation, and it must still get an ordinary 200 carrying
// the refusal text.
TEST(HttpServerTest, BodiesOverTheCapAreRefusedBeforeTheyAreRead) {
  Served served(Echo);
  const http::Client client;
  struct Case {
    std::string name;
    http::Request request;
    std::string body;
  };
  const Case cases[] = {
      {"fits", {.method = "POST", .url = served.Url("/b"), .body = std::string(16, 'x')},
       "POST /b q=- body=" + std::string(16, 'x')},
      {"one byte over", {.method = "POST", .url = served.Url("/b"), .body = std::string(17, 'x')},
       "POST /b q=- body=http: request body too large"},
      // curl asks for 100-continue before a large body.
      {"large, after 100-continue",
       {.method = "POST", .url = served.Url("/b"), .body = std::string(2 << 20, 'x')},
       "POST /b q=- body=http: request body too large"},
  };
  for (const Case& c : cases) {
    auto res = client.Do(Context::Background(), c.request);
    ASSERT_TRUE(res.ok()) << c.name << ": " << res.error().Text();
    EXPECT_EQ(res->body, c.body) << c.name;
  }
  // A chunked body that never ends: refused once past the cap, and the
  // connection closed rather than read to its end.
  RawSocket flood(served.port());
  ASSERT_TRUE(flood.Send("POST /b HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n"));
  // Four 8-byte chunks: the first two fill the 16-byte cap exactly, and the third goes past it.
  // The terminating zero chunk never comes, so the server can only answer and close.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(flood.Send("8\r\n12345678\r\n"));
  const std::string answer = flood.Receive(2s, "too large");
  EXPECT_NE(answer.find("body=http: request body too large"), std::string::npos) << answer;
  EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << answer;
  EXPECT_TRUE(flood.ClosedWithin(2s));
}

TEST(HttpServerTest, HeaderLimits) {
  // Small limits keep the test fast: a 300 ms header deadline and a 4096-byte header cap.
  Served served(Echo, {.read_header_timeout = 300ms, .max_header_bytes = 4096});
  struct Case {
    std::string name;
    std::string request;
    std::string answer_start;  // empty: closed without an answer
  };
  // The 5000-byte cookie alone is over the 4096 cap. The "too slow" header lacks its closing blank
  // line, so it never completes and is dropped after 300 ms without any answer.
  const Case cases[] = {
      {"over the size cap", "GET / HTTP/1.1\r\nHost: h\r\nCookie: " + std::string(5000, 'c') + "\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large\r\n"},
      {"not HTTP", "\x16\x03\x01 hello\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
      {"too slow", "GET / HTTP/1.1\r\nHost: h\r\n", ""},
  };
  for (const Case& c : cases) {
    RawSocket client(served.port());
    ASSERT_TRUE(client.Send(c.request));
    const std::string answer = client.Receive(2s);
    if (c.answer_start.empty()) {
      EXPECT_EQ(answer, "") << c.name;
    } else {
      EXPECT_EQ(answer.rfind(c.answer_start, 0), 0u) << c.name << ": " << answer;
    }
    EXPECT_TRUE(client.ClosedWithin(1s)) << c.name;
  }
  // The limit covers the whole header, not each read: a line every 100 ms
  // does not keep the connection.
  RawSocket trickle(served.port());
  // Ten lines at 100 ms intervals take about 1 s, well past the 300 ms deadline. A failed Send
  // counts as the server having closed the connection.
  ASSERT_TRUE(trickle.Send("GET / HTTP/1.1\r\n"));
  bool closed = false;
  for (int i = 0; i < 10 && !closed; ++i) {
    std::this_thread::sleep_for(100ms);
    closed = !trickle.Send("X-Slow: 1\r\n");
  }
  EXPECT_TRUE(closed || trickle.ClosedWithin(500ms));
  // A kept-alive connection waiting for its next request is not timed out.
  RawSocket kept(served.port());
  ASSERT_TRUE(kept.Send("GET /1 HTTP/1.1\r\nHost: h\r\n\r\n"));
  EXPECT_NE(kept.Receive(1s, "GET /1").find("GET /1"), std::string::npos);
  // The 500 ms wait is longer than the 300 ms header deadline, yet the next request on this
  // connection must still be answered.
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(kept.Send("GET /2 HTTP/1.1\r\nHost: h\r\n\r\n"));
  EXPECT_NE(kept.Receive(1s, "GET /2").find("GET /2"), std::string::npos);
}

TEST(HttpServerTest, StreamedAnswersArriveAsTheyAreWritten) {
  // Declared before served, so they are destroyed after the server; handlers that capture them by
  // reference never outlive them.
  std::atomic<bool> release{false};
  std::atomic<int> write_failed_at{-1};
  Served served([&](const Context&, const Request& request, Response& response) {
    response.headers.Set("Content-Type", "text/event-stream");
    const bool leave_early = request.path == "/leave";
    // Every request sets a chunk writer that emits 50 event messages. On /s the writer stops after
    // the first message until release is set, which proves that message arrives on its own. On
    // /leave it pauses 20 ms between writes, so the client can leave partway through.
    response.chunks = [&, leave_early](ChunkWriter& out) {
      for (int i = 0; i < 50; ++i) {
        if (!out.Write(fmt::format("data: {}\n\n", i))) {
          write_failed_at = i;
          return;
        }
        if (i == 0 && !leave_early) {
          while (!release) std::this_thread::sleep_for(5ms);
        }
        if (leave_early) std::this_thread::sleep_for(20ms);
      }
    };
  });
  RawSocket client(served.port());
  ASSERT_TRUE(client.Send("GET /s HTTP/1.1\r\nHost: h\r\n\r\n"));
  // The first piece is there before the handler has written the second.
  const std::string first = client.Receive(2s, "data: 0\n\n");
  EXPECT_NE(first.find("Transfer-Encoding: chunked\r\n"), std::string::npos) << first;
  EXPECT_NE(first.find("data: 0\n\n"), std::string::npos) << first;
  EXPECT_EQ(first.find("data: 1"), std::string::npos);
  release = true;
  // Message 49 is followed by the chunk's closing CRLF and then the zero-length terminator chunk.
  EXPECT_NE(client.Receive(2s, "0\r\n\r\n").find("data: 49\n\n\r\n0\r\n\r\n"), std::string::npos);

  // A client that leaves: the handler's writes start failing.
  {
    RawSocket leaving(served.port());
    ASSERT_TRUE(leaving.Send("GET /leave HTTP/1.1\r\nHost: h\r\n\r\n"));
    // The client reads until roughly the third message and then closes its socket when the scope
    // ends. The writer's next Write fails, and the index it failed at lands between 1 and 49.
    leaving.Receive(200ms, "data: 2");
  }
  for (int i = 0; i < 200 && write_failed_at < 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_GT(write_failed_at.load(), 0);
  EXPECT_LT(write_failed_at.load(), 50);
}

TEST(HttpServerTest, AnAnswerInPiecesEndsItsContextWhenTheClientHangsUp) {
  std::atomic<bool> ended{false};
  Served served([&](const Context&, const Request& request, Response& response) {
    const bool wait = request.path == "/wait";
    response.chunks = [&, wait](ChunkWriter& out) {
      out.Write("data: 0\n\n");
      // Nothing is written while it waits: only the hang-up can end it.
      for (int i = 0; wait && i < 1000 && !out.context().Done(); ++i) std::this_thread::sleep_for(5ms);
      ended = out.context().Done();
    };
  });
  {
    RawSocket leaving(served.port());
    ASSERT_TRUE(leaving.Send("GET /wait HTTP/1.1\r\nHost: h\r\n\r\n"));
    EXPECT_NE(leaving.Receive(2s, "data: 0").find("data: 0"), std::string::npos);
  }
  for (int i = 0; i < 500 && !ended; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(ended);

  // An answer that ends normally leaves the connection ready for the next.
  RawSocket kept(served.port());
  // A non-/wait request writes one message and returns. The terminator "0\r\n\r\n" marks the end,
  // after which the same socket takes the next request.
  ASSERT_TRUE(kept.Send("GET /1 HTTP/1.1\r\nHost: h\r\n\r\n"));
  EXPECT_NE(kept.Receive(2s, "0\r\n\r\n").find("0\r\n\r\n"), std::string::npos);
  ASSERT_TRUE(kept.Send("GET /2 HTTP/1.1\r\nHost: h\r\n\r\n"));
  EXPECT_NE(kept.Receive(2s, "0\r\n\r\n").find("data: 0"), std::string::npos);
}

TEST(HttpServerTest, EveryRequestsContextEndsWhenItsClientHangsUp) {
  // Two workers and more hanging requests than that: each handler waits
  // for its context alone and writes nothing.
  std::atomic<int> started{0}, ended_by_hang_up{0};
  // Two workers and four /wait requests, so two handlers run and two wait in the queue. The "body
  // still coming" case announces 99 bytes but sends only 3.
  Served served(
      [&](const Context& ctx, const Request& request, Response& response) {
        if (request.path == "/wait") {
          ++started;
          for (int i = 0; i < 1000 && !ctx.Done(); ++i) std::this_thread::sleep_for(5ms);
          if (ctx.Done()) ++ended_by_hang_up;
        }
        response.Send("answered " + request.path, "text/plain");
      },
      {.workers = 2});
  struct Case {
    std::string name;
    std::string request;
  };
  const Case cases[] = {
      {"get", "GET /wait HTTP/1.1\r\nHost: h\r\n\r\n"},
      {"body not read yet", "POST /wait HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello"},
      {"body still coming", "POST /wait HTTP/1.1\r\nHost: h\r\nContent-Length: 99\r\n\r\nhel"},
      {"queued behind busy workers", "GET /wait HTTP/1.1\r\nHost: h\r\n\r\n"},
  };
  {
    std::vector<std::unique_ptr<RawSocket>> clients;
    for (const Case& c : cases) {
      clients.push_back(std::make_unique<RawSocket>(served.port()));
      ASSERT_TRUE(clients.back()->Send(c.request)) << c.name;
    }
    for (int i = 0; i < 400 && started < 2; ++i) std::this_thread::sleep_for(5ms);
    // Exactly two handlers are running; the other two are still queued behind the busy workers.
    ASSERT_EQ(started.load(), 2);
  }  // every client closes
  for (int i = 0; i < 1000 && ended_by_hang_up < 4; ++i) std::this_thread::sleep_for(5ms);
  // All four count as ended by the hang-up. The two queued requests still reach a handler once the
  // workers are free, and there they find their context already done.
  EXPECT_EQ(ended_by_hang_up.load(), 4);
  // The workers are free again.
  RawSocket next(served.port());
  ASSERT_TRUE(next.Send("GET /next HTTP/1.1\r\nHost: h\r\n\r\n"));
  EXPECT_NE(next.Receive(2s, "answered /next").find("answered /next"), std::string::npos);
}

TEST(HttpServerTest, ARequestsContextEndsWithItsAnswer) {
  Context seen = Context::Background();
  Served served([&](const Context& ctx, const Request& request, Response& response) {
    (void)request.Body(16);
    // A copy of the context, kept past the handler, so the test can check that it ends once the
    // answer is sent.
    seen = ctx;
    response.Send(ctx.Done() ? "done" : "running", "text/plain");
  });
  // The body is read while the hang-up watch runs: both arrive intact, and
  // the kept-alive connection carries the next request.
  RawSocket kept(served.port());
  // The body arrives in two parts 20 ms apart. Body(16) must wait for all 5 bytes, and the bytes
  // must not be lost to the server's watch for a hang-up.
  ASSERT_TRUE(kept.Send("POST /1 HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhe"));
  std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(kept.Send("llo"));
  EXPECT_NE(kept.Receive(2s, "running").find("running"), std::string::npos);
  EXPECT_TRUE(seen.Done());
  ASSERT_TRUE(kept.Send("GET /2 HTTP/1.1\r\nHost: h\r\n\r\n"));
  EXPECT_NE(kept.Receive(2s, "running").find("running"), std::string::npos);
}

TEST(HttpServerTest, EventStreamsKeepOnlyTheNewestUnsentMessage) {
  auto stream = std::make_shared<EventStream>();
  int wakes = 0;
  // Two sends without a reader: only the newest, "two", stays pending. SendIfIdle refuses while a
  // message is pending.
  stream->Send(std::make_shared<const std::string>("one"));
  stream->Send(std::make_shared<const std::string>("two"));
  EXPECT_FALSE(stream->SendIfIdle(std::make_shared<const std::string>(": ping")));
  // Binding while a message is pending wakes the reader once right away.
  stream->Bind([&] { ++wakes; });
  EXPECT_EQ(wakes, 1);
  bool ended = false;
  auto next = stream->Next(ended);
  ASSERT_TRUE(next);
  EXPECT_EQ(*next, "two");
  EXPECT_FALSE(stream->Next(ended));
  // After Next has taken the pending message, the stream is idle, so a ping is accepted.
  EXPECT_TRUE(stream->SendIfIdle(std::make_shared<const std::string>(": ping")));
  bool gone = false;
  stream->OnGone([&] { gone = true; });
  stream->Closed();
  EXPECT_TRUE(gone);
  EXPECT_TRUE(stream->Gone());
  // Once the stream is closed, its OnGone callback has run and later sends are dropped.
  stream->Send(std::make_shared<const std::string>("late"));
  EXPECT_FALSE(stream->Next(ended));
}

TEST(HttpServerTest, ShutdownLetsBusyHandlersFinishWithinTheGrace) {
  std::atomic<bool> started{false};
  Served served([&](const Context& ctx, const Request&, Response& response) {
    started = true;
    (void)ctx.SleepFor(200ms);  // ends early only if the server's context does
    response.Send("finished", "text/plain");
  });
  RawSocket idle(served.port());
  RawSocket busy(served.port());
  ASSERT_TRUE(busy.Send("GET / HTTP/1.1\r\nHost: h\r\n\r\n"));
  for (int i = 0; i < 200 && !started; ++i) std::this_thread::sleep_for(5ms);
  const auto start = std::chrono::steady_clock::now();
  // Stop returns once Serve has returned. With a 2 s grace the whole stop must take under 2.5 s.
  served.Stop(2s);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
  EXPECT_TRUE(served.result().ok());
  EXPECT_TRUE(idle.ClosedWithin(100ms));
  const std::string answer = busy.Receive(100ms);
  EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << answer;
  // The handler's context ended with the server, so the sleep was cut short.
  EXPECT_NE(answer.find("finished"), std::string::npos) << answer;
  RawSocket late(served.port());
  // Passes if the connection is refused, the send fails, or the socket closes within 200 ms: after
  // shutdown nothing may serve a request.
  EXPECT_FALSE(late.connected() && late.Send("GET / HTTP/1.1\r\n\r\n") && !late.ClosedWithin(200ms));
}

}  // namespace
}  // namespace kv::web

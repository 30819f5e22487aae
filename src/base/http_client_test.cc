/*
 * Runs each client call against a local server whose handlers echo a POST, send 100000-byte
 * success and error bodies, stall three seconds, send a small event stream and answer 404. The
 * tests cover status, body and header round trips, the loopback-only switch, every cap mode on
 * success and error replies, time-outs, cancellation, deadlines, a refused connection, line
 * streaming with an early stop, and chunked receipt within its cap.
 */
#include "base/http_client.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/local_server.h"
#include "support/scoped_env.h"

namespace kv::http {
namespace {

using namespace std::chrono_literals;

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using web::Request;
    using web::Response;
    // Echoes the body and the X-Test header back, so the test sees what the client sent.
    fake_.Handle("POST", "/echo", [](const Context&, const Request& req, Response& res) {
      res.status = 201;
      res.headers.Set("X-Seen", req.headers.Get("X-Test"));
      const auto body = req.Body(1 << 20);
      res.Send(body ? std::string(*body) : std::string(), "text/plain");
    });
    fake_.Handle("GET", "/big", [](const Context&, const Request&, Response& res) {
      res.Send(std::string(100000, 'x'), "text/plain");
    });
    fake_.Handle("GET", "/big-error", [](const Context&, const Request&, Response& res) {
      res.status = 503;
      res.Send(std::string(100000, 'e'), "text/plain");
    });
    // The three-second stall outlasts each client limit in the time-out test, whose 2900 ms bound
    // shows no call waited it out.
    fake_.Handle("GET", "/slow", [](const Context& ctx, const Request&, Response& res) {
      ctx.SleepFor(3s);
      res.Send("late", "text/plain");
    });
    fake_.Handle("GET", "/events", [](const Context&, const Request&, Response& res) {
      // Mixes \r\n and \n endings and ends without a newline, exercising the trailing-\r trim and
      // the final flush.
      res.Send("data: one\r\n\ndata: two\n\ndata: three", "text/event-stream");
    });
    fake_.Handle("GET", "/missing", [](const Context&, const Request&, Response& res) {
      res.status = 404;
      res.Send("{\"error\":\"nope\"}", "application/json");
    });
    fake_.Start();
  }

  testing::LocalServer fake_;
  Client client_;
};

TEST_F(HttpClientTest, SendsBodyAndHeadersAndReadsStatus) {
  Request req{.method = "POST", .url = fake_.url("/echo"), .headers = {{"X-Test", "yes"}}, .body = "hello"};
  auto res = client_.Do(Context::Background(), req);
  ASSERT_TRUE(res.ok()) << res.error().Text();
  EXPECT_EQ(res->status, 201);
  EXPECT_EQ(res->body, "hello");
  // Asked for in lower case, so this checks Header's case folding.
  EXPECT_EQ(res->Header("x-seen"), "yes");
  // A 404 is a response, not an error.
  auto missing = client_.Do(Context::Background(), {.url = fake_.url("/missing")});
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(missing->status, 404);
}

TEST_F(HttpClientTest, LoopbackOnlyRunsReachNothingElse) {
  testing::ScopedEnv only("KV_LOOPBACK_ONLY", "1");
  // The third host starts with "127." but has five dots, so the dotted check refuses it.
  for (const char* url : {"https://example.com/", "http://192.168.1.1/", "http://127.0.0.1.example.com/"}) {
    auto res = client_.Do(Context::Background(), {.url = url});
    ASSERT_FALSE(res.ok()) << url;
    EXPECT_NE(res.error().Text().find("may reach only this computer"), std::string::npos) << res.error().Text();
  }
  // The fake server's own URL still succeeds with the switch set.
  EXPECT_TRUE(client_.Do(Context::Background(), {.url = fake_.url("/missing")}).ok());
}

TEST_F(HttpClientTest, ReplyOverTheCapFailsOrIsCut) {
  // "at the cap" shows a body exactly equal to max_reply succeeds; the error-cap cases show
  // max_error_reply applies to the 503 only, and with it 0 the 503 falls back to max_reply.
  struct Case {
    const char* name;
    Request request;
    bool fails;     // with kReplyTooLarge
    int status;     // else the reply's
    size_t length;  // of its body
    bool cut;
  } cases[] = {
      {"over", {.url = fake_.url("/big"), .max_reply = 1000}, true, 0, 0, false},
      {"at the cap", {.url = fake_.url("/big"), .max_reply = 100000}, false, 200, 100000, false},
      {"cut", {.url = fake_.url("/big"), .max_reply = 1000, .over_cap = OverCap::kCut},
       false, 200, 1000, true},
      {"error body over its own cap",
       {.url = fake_.url("/big-error"), .max_reply = 1 << 20, .max_error_reply = 1000}, true, 0, 0, false},
      {"error body cut at its own cap",
       {.url = fake_.url("/big-error"), .max_reply = 1 << 20, .max_error_reply = 1000,
        .over_cap = OverCap::kCut},
       false, 503, 1000, true},
      {"error body under the reply cap",
       {.url = fake_.url("/big-error"), .max_reply = 1000, .over_cap = OverCap::kCut}, false, 503, 1000, true},
      {"the error cap spares a success",
       {.url = fake_.url("/big"), .max_reply = 1 << 20, .max_error_reply = 1000}, false, 200, 100000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = client_.Do(Context::Background(), c.request);
    if (c.fails) {
      ASSERT_FALSE(res.ok());
      EXPECT_TRUE(res.error().Is(kReplyTooLarge));
      continue;
    }
    ASSERT_TRUE(res.ok()) << res.error().Text();
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->body.size(), c.length);
    EXPECT_EQ(res->cut, c.cut);
  }
}

TEST_F(HttpClientTest, TimeOutCancellationAndRefusedConnection) {
  const auto start = Context::Clock::now();
  // A 200 ms timeout ends the request long before the handler answers.
  auto timed_out = client_.Do(Context::Background(), {.url = fake_.url("/slow"), .timeout = 200ms});
  EXPECT_FALSE(timed_out.ok());

  // Cancelling from another thread after 100 ms has to wake the poll; the call fails with
  // kCanceled.
  auto ctx = Context::Background().WithCancel();
  std::thread canceller([&] {
    std::this_thread::sleep_for(100ms);
    ctx.Cancel();
  });
  auto cancelled = client_.Do(ctx, {.url = fake_.url("/slow")});
  canceller.join();
  ASSERT_FALSE(cancelled.ok());
  EXPECT_TRUE(cancelled.error().Is(kCanceled)) << cancelled.error().Text();
  // Bounds both calls so far: each has to end well before the handler's 3 s.
  EXPECT_LT(Context::Clock::now() - start, 2900ms);

  // The context's deadline cuts curl's timeout to about 100 ms.
  auto deadline = client_.Do(Context::Background().WithTimeout(100ms), {.url = fake_.url("/slow")});
  ASSERT_FALSE(deadline.ok());

  // Port 1 on loopback is not listening.
  auto refused = client_.Do(Context::Background(), {.url = "http://127.0.0.1:1/"});
  ASSERT_FALSE(refused.ok());
  // The error text begins with the method and the quoted URL.
  EXPECT_NE(refused.error().Text().find("GET \"http://127.0.0.1:1/\": "), std::string::npos);
}

TEST_F(HttpClientTest, StreamsLines) {
  std::vector<std::string> lines;
  auto res = client_.Stream(Context::Background(), {.url = fake_.url("/events")},
                            [&](std::string_view line) {
                              lines.emplace_back(line);
                              return true;
                            });
  ASSERT_TRUE(res.ok());
  // The blank line between events comes through as an empty line, and "data: three" arrives
  // through the final flush.
  EXPECT_EQ(lines, (std::vector<std::string>{"data: one", "", "data: two", "", "data: three"}));
  lines.clear();
  auto stopped = client_.Stream(Context::Background(), {.url = fake_.url("/events")},
                                [&](std::string_view line) {
                                  lines.emplace_back(line);
                                  return false;
                                });
  ASSERT_TRUE(stopped.ok());
  // Returning false after the first line stops the stream, yet the call still succeeds.
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(HttpClientTest, ReceivesTheBodyInPiecesWithinItsCap) {
  std::string got;
  auto collect = [&](std::string_view chunk) {
    got.append(chunk);
    return true;
  };
  auto whole = client_.Receive(Context::Background(), {.url = fake_.url("/big")}, collect);
  ASSERT_TRUE(whole.ok()) << whole.error().Text();
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(got, std::string(100000, 'x'));
  // A 2xx body handed to on_chunk is not also kept in the response.
  EXPECT_TRUE(whole->body.empty());

  got.clear();
  auto over = client_.Receive(Context::Background(), {.url = fake_.url("/big"), .max_reply = 99999},
                              collect);
  ASSERT_FALSE(over.ok());
  EXPECT_TRUE(over.error().Is(kReplyTooLarge));
  // Pieces before the overflowing one were already delivered, never more than the cap in all.
  EXPECT_LE(got.size(), 99999u);

  got.clear();
  auto missing = client_.Receive(Context::Background(), {.url = fake_.url("/missing")}, collect);
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(missing->status, 404);
  // A 404 is collected as Do would collect it and never passed to on_chunk.
  EXPECT_EQ(missing->body, "{\"error\":\"nope\"}");
  EXPECT_TRUE(got.empty());
}

}  // namespace
}  // namespace kv::http

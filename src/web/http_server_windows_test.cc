/*
 * Runs the same server on a socket from platform::ListenTCP, answered through http::Client. One
 * test gates /api/state on an exact Cookie value, echoes method, target and a non-ASCII body, and
 * checks that a client timing out ends its request's context.
 */
#include <winsock2.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "base/http_client.h"
#include "platform/net.h"
#include "web/http_server.h"

namespace kv::web {
namespace {

using namespace std::chrono_literals;

// The server on a socket from platform::ListenTCP, as start-up hands it on.
class WindowsServed {
 public:
  explicit WindowsServed(Handler handler) : server_(std::move(handler)) {
    auto socket = platform::ListenTCP("127.0.0.1", 0);
    // A constructor cannot return a Status, so a failed listen becomes an exception that fails the
    // test.
    if (!socket) throw std::runtime_error(socket.error().Text());
    sockaddr_in addr{};
    int len = sizeof addr;
    ::getsockname(static_cast<SOCKET>(*socket), reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this, fd = *socket] { result_ = server_.Serve(fd); });
  }
  // Shuts down with a 500 ms grace, then joins the thread that ran Serve.
  ~WindowsServed() {
    server_.Shutdown(500ms);
    thread_.join();
  }
  std::string Url(std::string_view path) const { return "http://127.0.0.1:" + std::to_string(port_) + std::string(path); }
  Status result() const { return result_; }

 private:
  HttpServer server_;
  int port_ = 0;
  std::thread thread_;
  Status result_;
};

TEST(HttpServerWindowsTest, AnswersOverTheWindowsSocketAndLibcurl) {
  WindowsServed served([](const Context&, const Request& request, Response& response) {
    // Only an exact match of the whole Cookie header passes; a missing or different cookie gets a
    // bare 401 with no body.
    if (request.path == "/api/state" && request.headers.Get("Cookie") != "korvel_companion=t0ken") {
      response.status = 401;
      return;
    }
    // target keeps the query string, as the "?x=1" case shows, and the body is read up to 1 MiB
    // and echoed byte for byte.
    response.Send(request.method + " " + request.target + " " + std::string(*request.Body(1 << 20)), "text/plain");
  });
  http::Client client;
  const struct {
    std::string method, path, cookie, body;
    int status;
    std::string answer;
  } cases[] = {
      {"GET", "/api/state", "", "", 401, ""},
      {"GET", "/api/state", "korvel_companion=t0ken", "", 200, "GET /api/state "},
      {"POST", "/api/window?x=1", "", "grüße", 200, "POST /api/window?x=1 grüße"},
  };
  for (const auto& c : cases) {
    http::Request request;
    request.method = c.method;
    request.url = served.Url(c.path);
    request.body = c.body;
    // An empty cookie in a case means no Cookie header is sent at all.
    if (!c.cookie.empty()) request.headers.push_back({"Cookie", c.cookie});
    auto response = client.Do(Context::Background(), request);
    ASSERT_TRUE(response.ok()) << response.error().Text();
    EXPECT_EQ(response->status, c.status) << c.method << " " << c.path;
    if (c.status == 200) {
      EXPECT_EQ(response->body, c.answer);
    }
  }
}

TEST(HttpServerWindowsTest, AClientThatHangsUpEndsItsRequest) {
  std::promise<void> ended;
  std::atomic<bool> started = false;
  WindowsServed served([&](const Context& ctx, const Request&, Response& response) {
    started = true;
    while (!ctx.Done()) std::this_thread::sleep_for(10ms);
    ended.set_value();
    response.status = 204;
  });
  http::Client client;
  http::Request request;
  request.url = served.Url("/slow");
  // After 300 ms the client gives up and closes its connection.
  request.timeout = 300ms;
  EXPECT_FALSE(client.Do(Context::Background(), request).ok());  // gave up and hung up
  EXPECT_TRUE(started);
  EXPECT_EQ(ended.get_future().wait_for(5s), std::future_status::ready);
}

}  // namespace
}  // namespace kv::web

// AppServerTest: the core behind its real guard and router, served over a
// real socket on 127.0.0.1, with a fresh settings folder per test.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <thread>

#include "advisor/selection.h"
#include "app/app.h"
#include "base/http_client.h"
#include "platform/net.h"
#include "support/temp_dir.h"
#include "web/http_server.h"

namespace kv::app {

using namespace std::chrono_literals;

class AppServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto store = config::Store::Load(dir_.Join("settings"), secret::Sealer(dir_.Join("seal.key")));
    ASSERT_TRUE(store.ok());
    store_ = std::move(*store);
    app_ = App::New("0.1.0-test", store_.get(), nullptr, advisor::ClaudeFactory);
    app_->KeepAliveInterval = 300ms;
    StartServer([this](int port) { return app_->Handler(port); });
  }

  // Serves the handler `make` builds for the chosen port.
  void StartServer(const std::function<Handler(int)>& make) {
    auto fd = platform::ListenTCP("127.0.0.1", 0);
    ASSERT_TRUE(fd.ok());
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    getsockname(*fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    server_ = std::make_unique<web::HttpServer>(make(port_));
    serving_ = std::thread([this, fd = *fd] { serve_result_ = server_->Serve(fd); });
  }

  void TearDown() override { StopServer(); }
  void StopServer() {
    if (!server_) return;
    server_->Shutdown(3s);
    serving_.join();
    server_.reset();
  }

  std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::string Cookie() { return "korvel_companion=" + store_->Token(); }

  // POSTs a JSON body with the dashboard's cookie.
  http::Response PostJSON(const std::string& path, const std::string& body) {
    http::Request req;
    req.method = "POST";
    req.url = Url(path);
    req.headers.push_back({"Cookie", Cookie()});
    req.headers.push_back({"Content-Type", "application/json"});
    req.body = body;
    return Send(req);
  }

  http::Response Send(http::Request req) {
    auto res = client_.Do(Context::Background(), req);
    EXPECT_TRUE(res.ok()) << res.error().Text();
    return res.ok() ? *res : http::Response{};
  }

  testing::TempDir dir_;
  std::unique_ptr<config::Store> store_;
  std::unique_ptr<App> app_;
  std::unique_ptr<web::HttpServer> server_;
  std::thread serving_;
  Status serve_result_;
  int port_ = 0;
  http::Client client_;
};

}  // namespace kv::app

// AppServerTest: the core behind its real guard and router, served over a
// real socket on 127.0.0.1, with a fresh settings folder per test; RunApp
// also runs it on a game folder with one character.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include <fmt/format.h>

#include "advisor/selection.h"
#include "app/app.h"
#include "base/file_tree.h"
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
  void StartServer(const std::function<Handler(int)>& make, web::ServerOptions options = {}) {
    auto fd = platform::ListenTCP("127.0.0.1", 0);
    ASSERT_TRUE(fd.ok());
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    getsockname(*fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    server_ = std::make_unique<web::HttpServer>(make(port_), options);
    serving_ = std::thread([this, fd = *fd] { serve_result_ = server_->Serve(fd); });
  }

  // Replaces the core with one that builds its providers with
  // `new_provider` and carries `addon`, watching the game folder "wow" of
  // the test's folder; serves it and runs it until the test ends, once its
  // engine has found the one character saved there.
  void RunApp(advisor::ProviderFactory new_provider, std::shared_ptr<const FileTree> addon = nullptr) {
    ASSERT_TRUE(store_->Update([&](config::Settings& s) { s.wowRoot = dir_.Join("wow"); }).ok());
    StopServer();
    app_ = App::New("0.1.0-test", store_.get(), std::move(addon), std::move(new_provider));
    StartServer([this](int port) { return app_->Handler(port); });
    running_ = std::thread([this] { app_->Run(run_); });
    for (int i = 0; i < 100 && app_->Engine->Characters().empty(); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_EQ(app_->Engine->Characters().size(), 1u);
  }

  void TearDown() override {
    run_.Cancel();
    if (running_.joinable()) running_.join();
    StopServer();
  }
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
  // A POST from the signed-in dashboard.
  http::Response Post(const std::string& path, const std::string& body) {
    return Send({.method = "POST", .url = Url(path), .headers = {{"Cookie", Cookie()}}, .body = body});
  }
  // The same POST as bytes, for a page on a raw socket.
  std::string PostText(const std::string& path, const std::string& body) {
    return fmt::format("POST {} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nCookie: {}\r\n"
                       "Content-Type: application/json\r\nContent-Length: {}\r\n\r\n{}",
                       path, port_, Cookie(), body.size(), body);
  }

  // Where the game saves the character Thrall-Whitemane, in the test's folder.
  static constexpr char kThrallSave[] =
      "wow/_classic_era_/WTF/Account/ACCOUNT/Whitemane/Thrall/SavedVariables/Wayloom.lua";
  // The time as saves write it.
  static int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }

  testing::TempDir dir_;
  std::unique_ptr<config::Store> store_;
  std::unique_ptr<App> app_;
  std::unique_ptr<web::HttpServer> server_;
  std::thread serving_;
  Status serve_result_;
  int port_ = 0;
  http::Client client_;
  const Context run_ = Context::Background().WithCancel();  // ends the run RunApp starts
  std::thread running_;
};

}  // namespace kv::app

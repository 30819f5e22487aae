// The real program under clients that misbehave, as another local program
// could: the dashboard keeps answering, a second start still hands over,
// and an interrupt still ends the program in time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "base/http_client.h"
#include "base/json_record.h"
#include "main/program_test_fixture.h"
#include "support/child_process.h"
#include "support/raw_socket.h"

namespace kv {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using Socket = testing::RawSocket;

const std::string kToken(48, 'a');

class HostileClientsTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    WriteSettings(fmt::format(R"(, "token": "{}")", kToken));
  }

  std::unique_ptr<ChildProcess> Start() { return ProgramTest::Start({"-config", dir_.Join("settings"), "-no-browser"}); }

  std::string Head(const std::string& request_line, const std::string& extra = "") {
    return fmt::format("{}\r\nHost: 127.0.0.1:{}\r\nCookie: korvel_companion={}\r\n{}", request_line, port_, kToken,
                       extra);
  }

  // The middle and the slowest of a few GET /api/state answers; a failure
  // counts as forever. The middle one keeps the check steady on a machine
  // busy with other tests; the slowest still catches a stalled server.
  struct Answers {
    std::chrono::milliseconds median, slowest;
  };
  Answers StateAnswers() {
    std::vector<std::chrono::milliseconds> took;
    for (int i = 0; i < 7; ++i) {
      const auto start = std::chrono::steady_clock::now();
      auto res = http::Client().Do(
          Context::Background(),
          {.url = fmt::format("http://127.0.0.1:{}/api/state", port_),
           .headers = {{"Cookie", "korvel_companion=" + kToken}},
           .timeout = 5s});
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      took.push_back(res.ok() && res->status == 200 ? ms : std::chrono::milliseconds(1h));
    }
    std::sort(took.begin(), took.end());
    return {took[took.size() / 2], took.back()};
  }
  void ExpectPromptAnswers() {
    const Answers answers = StateAnswers();
    EXPECT_LT(answers.median, 100ms);
    EXPECT_LT(answers.slowest, 1s);
  }

};

TEST_F(HostileClientsTest, DashboardKeepsAnsweringAndASecondStartHandsOver) {
  auto program = Start();
  ASSERT_TRUE(Listening()) << program->Stderr();

  std::vector<std::unique_ptr<Socket>> held;
  // 40 clients that send a header line now and then, never finishing.
  for (int i = 0; i < 40; ++i) {
    held.push_back(std::make_unique<Socket>(port_));
    ASSERT_TRUE(held.back()->Send("GET /api/state HTTP/1.1\r\nX-Slow: 1\r\n"));
  }
  // 500 connections that say nothing.
  for (int i = 0; i < 500; ++i) held.push_back(std::make_unique<Socket>(port_));
  // 100 open event streams.
  for (int i = 0; i < 100; ++i) {
    held.push_back(std::make_unique<Socket>(port_));
    ASSERT_TRUE(held.back()->Send(Head("GET /api/events HTTP/1.1", "\r\n")));
  }
  for (size_t i = held.size() - 100; i < held.size(); ++i) {
    EXPECT_NE(held[i]->Receive(2s, "\n\n").find("data: {\"version\""), std::string::npos) << "stream " << i;
  }

  // A huge chunked body with a foreign Host: refused before it is read.
  std::atomic<size_t> chunked_sent{0};
  Socket chunked(port_);
  std::jthread chunked_writer([&] {
    if (!chunked.Send(fmt::format("POST /api/apikey HTTP/1.1\r\nHost: attacker.example:{}\r\n"
                                  "Transfer-Encoding: chunked\r\n\r\n",
                                  port_))) {
      return;
    }
    const std::string chunk = fmt::format("{:x}\r\n{}\r\n", 1 << 20, std::string(1 << 20, 'x'));
    for (int i = 0; i < 300 && chunked.Send(chunk); ++i) chunked_sent += chunk.size();
  });
  // Three million small header fields: refused once past the header cap.
  std::atomic<size_t> headers_sent{0};
  Socket many_headers(port_);
  std::jthread header_writer([&] {
    if (!many_headers.Send("GET /api/state HTTP/1.1\r\n")) return;
    std::string fields;
    for (int i = 0; i < 10000; ++i) fields += "X-Many: 1\r\n";
    for (int i = 0; i < 300 && many_headers.Send(fields); ++i) headers_sent += fields.size();
  });

  // A POST with neither a length nor chunks has an empty body: answered now.
  Socket no_length(port_);
  ASSERT_TRUE(no_length.Send(Head("POST /api/apikey HTTP/1.1", "Origin: http://127.0.0.1:" +
                                                                   std::to_string(port_) + "\r\n\r\n")));
  const std::string no_length_answer = no_length.Receive(1s);
  EXPECT_EQ(no_length_answer.rfind("HTTP/1.1 400 ", 0), 0u) << no_length_answer;
  EXPECT_NE(no_length_answer.find("{\"error\":\"EOF\"}"), std::string::npos) << no_length_answer;

  // A 9 KiB cookie from other local programs sharing localhost.
  Socket big_cookie(port_);
  ASSERT_TRUE(big_cookie.Send(fmt::format("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n"
                                          "Cookie: other={}; korvel_companion={}\r\nConnection: close\r\n\r\n",
                                          port_, std::string(9 << 10, 'c'), kToken)));
  EXPECT_EQ(big_cookie.Receive(2s).rfind("HTTP/1.1 200 ", 0), 0u);

  ExpectPromptAnswers();
  const std::string refused = chunked.Receive(2s);
  EXPECT_EQ(refused.rfind("HTTP/1.1 403 ", 0), 0u) << refused.substr(0, 80);
  EXPECT_EQ(many_headers.Receive(2s).rfind("HTTP/1.1 431 Request Header Fields Too Large", 0), 0u);
  chunked_writer.join();
  header_writer.join();
  // Socket buffers take some of it, never the whole body or header flood.
  EXPECT_LT(chunked_sent.load(), size_t{64} << 20);
  EXPECT_LT(headers_sent.load(), size_t{64} << 20);

  // A second copy still finds this one and hands over.
  auto second = Start();
  EXPECT_EQ(second->Wait(10s), 0) << second->Stderr();
  ExpectPromptAnswers();

  program->Signal(SIGTERM);
  EXPECT_EQ(program->Wait(5s), 0);
}

TEST_F(HostileClientsTest, InterruptEndsInTimeWithSlowClientsAttached) {
  auto program = Start();
  ASSERT_TRUE(Listening()) << program->Stderr();
  std::vector<std::unique_ptr<Socket>> slow;
  for (int i = 0; i < 3; ++i) {
    slow.push_back(std::make_unique<Socket>(port_));
    ASSERT_TRUE(slow.back()->Send("GET /api/state HTTP/1.1\r\nX-Slow: 1\r\n"));
  }
  Socket stream(port_);
  ASSERT_TRUE(stream.Send(Head("GET /api/events HTTP/1.1", "\r\n")));
  EXPECT_NE(stream.Receive(2s, "\n\n").find("data: "), std::string::npos);
  const auto start = std::chrono::steady_clock::now();
  program->Signal(SIGINT);
  EXPECT_EQ(program->Wait(5s), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

// Standard output that nobody reads (a launcher that never drains its pipe)
// fills up; the program goes on and the dashboard keeps answering.
TEST_F(HostileClientsTest, StuckStandardOutputNeverStopsTheDashboard) {
  // Every broken save is logged once: far more text than a pipe holds.
  dir_.Write("wow/_classic_era_/Interface/AddOns/Wayloom/Wayloom.toc", "## Version: 1.2.0\n");
  for (int i = 0; i < 1500; ++i) {
    dir_.Write(fmt::format("wow/_classic_era_/WTF/Account/ACCOUNT/Whitemane/Hero{}/SavedVariables/Wayloom.lua", i),
               "KorvelSync = {\n");
  }
  WriteSettings(fmt::format(R"(, "token": "{}", "wowRoot": "{}")", kToken, dir_.Join("wow")));
  const std::string fifo = dir_.Join("stdout.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // never read
  ASSERT_GE(reader, 0);
  auto program = std::make_unique<ChildProcess>(
      std::vector<std::string>{"/bin/sh", "-c",
                               fmt::format("exec '{}' -config '{}' -no-browser > '{}'", KV_COMPANION_BINARY,
                                           dir_.Join("settings"), fifo)},
      Environment());
  ASSERT_TRUE(Listening()) << program->Stderr();
  // Wait until the scan has logged every broken save.
  size_t lines = 0;
  for (int i = 0; i < 200 && lines < 200; ++i) {
    auto res = http::Client().Do(Context::Background(),
                                 {.url = fmt::format("http://127.0.0.1:{}/api/state", port_),
                                  .headers = {{"Cookie", "korvel_companion=" + kToken}},
                                  .timeout = 5s});
    ASSERT_TRUE(res.ok());
    auto state = json::Parse(res->body);
    lines = state.ok() ? (*state)["log"].size() : 0;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(lines, 200u);  // the newest 200 lines
  ExpectPromptAnswers();
  const auto stop = std::chrono::steady_clock::now();
  program->Signal(SIGTERM);
  EXPECT_TRUE(program->Wait(5s).has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - stop, 3s);
  ::close(reader);
}

}  // namespace
}  // namespace kv

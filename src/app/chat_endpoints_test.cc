// The coach chat's endpoints over a real socket: a character the engine
// watches, a provider talking to a fake Anthropic API that streams.
#include <gmock/gmock.h>

#include "advisor/advice.h"
#include "advisor/claude.h"
#include "advisor/state_text.h"
#include "app/app_server_test_fixture.h"
#include "support/fake_anthropic.h"
#include "support/raw_socket.h"
#include "support/saved_variables.h"
#include "support/scoped_env.h"

namespace kv::app {
namespace {

using json::Json;
using testing::FakeAnthropic;
using testing::Scripted;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string Event(const Json& event) { return "data: " + event.dump() + "\n\n"; }
std::string TextEvent(const std::string& text) { return Event({{"type", "text"}, {"text", text}}); }
std::string ErrorEvent(const std::string& error) { return Event({{"type", "error"}, {"error", error}}); }
const std::string kDone = Event({{"type", "done"}});

class ChatEndpointsTest : public AppServerTest {
 protected:
  void SetUp() override {
    AppServerTest::SetUp();
    dir_.Write(kThrallSave, testing::SavedVariablesText(testing::SampleSync(3, 0, "load", NowSeconds())));
    fake_.SetDefault(FakeAnthropic::Stream({"Head ", "north."}));
    // Claude at the fake, with a time-out a test can shorten.
    ASSERT_NO_FATAL_FAILURE(RunApp([this](const std::string& key, const config::Settings& settings)
                                       -> Result<std::shared_ptr<advisor::Provider>> {
      advisor::AnthropicOptions options;
      options.base_url = fake_.url();
      options.max_retries = 0;
      options.timeout = timeout_;
      return std::shared_ptr<advisor::Provider>(advisor::NewClaude(key, settings.model, "low", options));
    }));
    key_ = app_->Engine->Characters()[0].key;
  }

  http::Response Ask(const std::string& message, const std::string& key = "") {
    return Post("/api/chat", Json{{"key", key.empty() ? key_ : key}, {"message", message}}.dump());
  }
  // The user text the fake got last.
  std::string LastUserText() {
    const Json body = fake_.LastRequest().Json();
    return body["messages"].back()["content"][0]["text"];
  }
  size_t LastMessageCount() { return fake_.LastRequest().Json()["messages"].size(); }
  std::string StateNow() { return advisor::StateText(*app_->Engine->CurrentSnapshot(key_)); }

  testing::ScopedEnv key_env_{"ANTHROPIC_API_KEY", "sk-ant-api03-test"};
  FakeAnthropic fake_;
  std::chrono::milliseconds timeout_{10000};
  std::string key_;
};

TEST_F(ChatEndpointsTest, QuestionsAreCheckedBeforeAnyEvent) {
  const struct {
    std::string name;
    std::string body;
    int status;
    std::string error;  // "" only checks that there is one
  } cases[] = {
      {"not JSON", "{", 400, ""},
      {"empty", R"({"key":"Thrall-Whitemane","message":""})", 400, "type a question (up to 4000 characters)"},
      {"white space only", R"({"key":"Thrall-Whitemane","message":" \n\t "})", 400,
       "type a question (up to 4000 characters)"},
      {"4001 bytes", Json{{"key", "Thrall-Whitemane"}, {"message", std::string(4001, 'a')}}.dump(), 400,
       "type a question (up to 4000 characters)"},
      {"4000 bytes", Json{{"key", "Thrall-Whitemane"}, {"message", std::string(4000, 'a')}}.dump(), 200, ""},
      {"4000 bytes inside white space",
       Json{{"key", "Thrall-Whitemane"}, {"message", "  " + std::string(4000, 'a') + "\n"}}.dump(), 200, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = fake_.RequestCount();
    const http::Response res = Post("/api/chat", c.body);
    EXPECT_EQ(res.status, c.status) << res.body;
    if (c.status != 200) {
      EXPECT_EQ(fake_.RequestCount(), before);
      const auto error = json::Parse(res.body);
      ASSERT_TRUE(error.ok()) << res.body;
      EXPECT_FALSE((*error)["error"].get<std::string>().empty());
      if (!c.error.empty()) {
        EXPECT_EQ((*error)["error"], c.error);
      }
    } else {
      EXPECT_THAT(res.body, ::testing::EndsWith(kDone));
    }
  }
  // Without a key the chat cannot start.
  testing::ScopedEnv no_key("ANTHROPIC_API_KEY", nullptr);
  const http::Response res = Ask("Hello?");
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(json::Parse(res.body).value()["error"],
            "add your Claude (Anthropic) API key in Wayloom Companion's Settings");
}

TEST_F(ChatEndpointsTest, RepliesStreamAsEventsAndTheStateGoesOutOnce) {
  http::Response res = Ask("Where next?");
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.Header("Content-Type"), "text/event-stream");
  EXPECT_EQ(res.Header("Cache-Control"), "no-cache");
  EXPECT_EQ(res.body, TextEvent("Head ") + TextEvent("north.") + kDone);
  EXPECT_EQ(LastUserText(), "Current game snapshot:\n" + StateNow() + "\n\nWhere next?");

  res = Ask("And then?");
  EXPECT_EQ(res.body, TextEvent("Head ") + TextEvent("north.") + kDone);
  EXPECT_EQ(LastUserText(), "And then?");
  EXPECT_EQ(LastMessageCount(), 3u);

  // A character that never synced chats without any state.
  res = Ask("Hello?", "Nobody-Whitemane");
  EXPECT_EQ(res.body, TextEvent("Head ") + TextEvent("north.") + kDone);
  EXPECT_EQ(LastUserText(), "Hello?");
}

TEST_F(ChatEndpointsTest, AFailedTurnEndsWithOneErrorEventAndNoDone) {
  const struct {
    std::string name;
    Scripted script;
    std::string events;
  } cases[] = {
      {"cut off", FakeAnthropic::Stream({"Go ", "to"}, "max_tokens"),
       TextEvent("Go ") + TextEvent("to") + ErrorEvent(std::string(advisor::kCutOff))},
      {"refused", FakeAnthropic::Stream({}, "refusal"), ErrorEvent(std::string(advisor::kDeclined))},
      {"broken stream",
       [] {
         Scripted reply = FakeAnthropic::Stream({"Go "});
         reply.pieces.resize(reply.pieces.size() - 3);
         reply.pieces.push_back(FakeAnthropic::ErrorEvent("overloaded_error", "Overloaded"));
         return reply;
       }(),
       TextEvent("Go ") + ErrorEvent("The AI service is busy. Sync again in a moment.")},
      {"rejected key", FakeAnthropic::Error(401, "invalid x-api-key"),
       ErrorEvent("Your Anthropic API key was rejected. Check it in Wayloom Companion.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.Enqueue(c.script);
    const http::Response res = Ask("Where next?");
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(res.body, c.events);
    // The next turn sends the state again.
    Ask("Again?");
    EXPECT_THAT(LastUserText(), StartsWith("Current game snapshot:\n"));
  }
}

TEST_F(ChatEndpointsTest, AVendorThatNeverStartsIsCutAtTheTimeOut) {
  timeout_ = 300ms;
  Scripted silent = FakeAnthropic::Stream({"late"});
  silent.hold_before = 0;
  fake_.Enqueue(silent);
  const http::Response res = Ask("Where next?");
  EXPECT_EQ(res.body, ErrorEvent(std::string(advisor::kTooSlow)));
}

TEST_F(ChatEndpointsTest, ResetAndAModelChangeEndTheConversation) {
  EXPECT_EQ(Post("/api/chat/reset", "{").status, 400);

  Ask("Where next?");
  Ask("And then?");
  EXPECT_EQ(LastMessageCount(), 3u);
  const http::Response reset = Post("/api/chat/reset", Json{{"key", key_}}.dump());
  EXPECT_EQ(reset.status, 200);
  EXPECT_EQ(json::Parse(reset.body).value(), Json({{"ok", true}}));
  Ask("Fresh?");
  EXPECT_EQ(LastMessageCount(), 1u);
  EXPECT_THAT(LastUserText(), StartsWith("Current game snapshot:\n"));

  Ask("More?");
  EXPECT_EQ(LastMessageCount(), 3u);
  Json settings = json::ToJson(store_->Settings());
  settings["model"] = "claude-haiku-5-5";
  ASSERT_EQ(Post("/api/settings", settings.dump()).status, 200);
  Ask("After the change?");
  EXPECT_EQ(LastMessageCount(), 1u);
  EXPECT_EQ(fake_.LastRequest().Json()["model"], "claude-haiku-5-5");
  EXPECT_THAT(LastUserText(), StartsWith("Current game snapshot:\n"));
}

TEST_F(ChatEndpointsTest, APageThatGoesAwayEndsTheVendorCall) {
  Scripted held = FakeAnthropic::Stream({"first ", "second"});
  held.hold_before = FakeAnthropic::TextPiece(1);
  fake_.Enqueue(held);
  {
    testing::RawSocket page(port_);
    ASSERT_TRUE(page.Send(PostText("/api/chat", Json{{"key", key_}, {"message", "Where next?"}}.dump())));
    EXPECT_THAT(page.Receive(5s, TextEvent("first ")), HasSubstr(TextEvent("first ")));
  }
  // The fake sees its connection close while it still holds the rest.
  EXPECT_TRUE(fake_.WaitForHangUps(1, 10s));
  // The conversation is free for the next turn.
  EXPECT_THAT(Ask("Still there?").body, ::testing::EndsWith(kDone));
}

}  // namespace
}  // namespace kv::app

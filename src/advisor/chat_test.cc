// Coach conversations of both protocols against fakes that stream in the
// vendors' real event shapes on 127.0.0.1.
#include "advisor/chat.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "advisor/advice.h"
#include "advisor/claude.h"
#include "advisor/claude_chat.h"
#include "advisor/compat.h"
#include "advisor/compat_chat.h"
#include "advisor/state_text.h"
#include "support/fake_anthropic.h"
#include "support/fake_openai.h"

namespace kv::advisor {
namespace {

using namespace std::chrono_literals;
using json::Json;
using testing::FakeAnthropic;
using testing::FakeOpenAI;
using testing::Scripted;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

contract::Snapshot TestSnapshot(int level = 20) {
  contract::Snapshot snapshot;
  snapshot.character.key = "Thrall-Whitemane";
  snapshot.character.name = "Thrall";
  snapshot.character.level = level;
  snapshot.character.money = 123456;
  return snapshot;
}

// One protocol's side of a conversation: its fake, a provider pointed at
// it, its stream scripts and how its requests carry messages.
struct Side {
  virtual ~Side() = default;
  virtual testing::ScriptedServer& fake() = 0;
  virtual std::shared_ptr<Provider> provider(std::chrono::milliseconds timeout) = 0;
  virtual Scripted Stream(const std::vector<std::string>& texts, const std::string& stop = "") = 0;
  virtual size_t TextPiece(size_t i) = 0;
  // A stream that sends `text` again and again, without end.
  virtual Scripted Endless(const std::string& text) = 0;
  // The conversation messages of a request, without any system message.
  virtual std::vector<Json> Messages(const testing::Recorded& request) = 0;
  // The text of one message.
  virtual std::string Text(const Json& message) = 0;
};

struct ClaudeSide : Side {
  FakeAnthropic server;
  testing::ScriptedServer& fake() override { return server; }
  std::shared_ptr<Provider> provider(std::chrono::milliseconds timeout) override {
    AnthropicOptions options;
    options.base_url = server.url();
    options.max_retries = 0;
    options.timeout = timeout;
    return NewClaude("sk-ant-api03-test", "claude-sonnet-5-5", "low", options);
  }
  Scripted Stream(const std::vector<std::string>& texts, const std::string& stop) override {
    return FakeAnthropic::Stream(texts, stop.empty() ? "end_turn" : stop);
  }
  size_t TextPiece(size_t i) override { return FakeAnthropic::TextPiece(i); }
  Scripted Endless(const std::string& text) override { return FakeAnthropic::EndlessStream(text); }
  std::vector<Json> Messages(const testing::Recorded& request) override {
    return request.Json()["messages"].get<std::vector<Json>>();
  }
  std::string Text(const Json& message) override {
    std::string text;
    for (const Json& block : message["content"]) text += block["text"].get<std::string>();
    return text;
  }
};

struct CompatSide : Side {
  FakeOpenAI server;
  testing::ScriptedServer& fake() override { return server; }
  std::shared_ptr<Provider> provider(std::chrono::milliseconds timeout) override {
    Vendor vendor = OpenAIVendor();
    vendor.BaseURL = server.url();
    return std::make_shared<Compat>(vendor, "sk-test", "gpt-5-mini", "low", timeout);
  }
  Scripted Stream(const std::vector<std::string>& texts, const std::string& stop) override {
    return FakeOpenAI::Stream(texts, stop.empty() ? "stop" : stop);
  }
  size_t TextPiece(size_t i) override { return FakeOpenAI::TextPiece(i); }
  Scripted Endless(const std::string& text) override { return FakeOpenAI::EndlessStream(text); }
  std::vector<Json> Messages(const testing::Recorded& request) override {
    std::vector<Json> messages;
    const Json body = request.Json();
    for (const Json& message : body["messages"]) {
      if (message["role"] != "system") messages.push_back(message);
    }
    return messages;
  }
  std::string Text(const Json& message) override { return message["content"].get<std::string>(); }
};

class ChatTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "claude") {
      side_ = std::make_unique<ClaudeSide>();
    } else {
      side_ = std::make_unique<CompatSide>();
    }
    side_->fake().SetDefault(side_->Stream({"Head ", "north."}));
    provider_ = side_->provider(10s);
    chat_ = provider_->NewChat();
  }

  // One turn; the pieces the callback got go to `pieces`.
  Result<std::string> Turn(const contract::Snapshot* snapshot, std::string_view message,
                           std::vector<std::string>* pieces = nullptr) {
    return chat_->Send(Context::Background(), snapshot, message, [&](std::string_view piece) {
      if (pieces != nullptr) pieces->emplace_back(piece);
    });
  }
  std::vector<Json> LastMessages() { return side_->Messages(side_->fake().LastRequest()); }
  std::string LastUserText() {
    const std::vector<Json> messages = LastMessages();
    return messages.empty() ? std::string() : side_->Text(messages.back());
  }

  std::unique_ptr<Side> side_;
  std::shared_ptr<Provider> provider_;
  std::shared_ptr<Chat> chat_;
};

INSTANTIATE_TEST_SUITE_P(Protocols, ChatTest, ::testing::Values("claude", "compat"),
                         [](const auto& info) { return info.param; });

TEST_P(ChatTest, TheStateGoesOutOnlyWhenItChanged) {
  const contract::Snapshot level20 = TestSnapshot(20);
  const contract::Snapshot level21 = TestSnapshot(21);
  std::vector<std::string> pieces;
  auto first = Turn(&level20, "Where next?", &pieces);
  ASSERT_TRUE(first.ok()) << first.error().Text();
  EXPECT_EQ(*first, "Head north.");
  EXPECT_THAT(pieces, ElementsAre("Head ", "north."));
  EXPECT_EQ(LastUserText(), "Current game snapshot:\n" + StateText(level20) + "\n\nWhere next?");

  ASSERT_TRUE(Turn(&level20, "And then?").ok());
  const std::vector<Json> second = LastMessages();
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(side_->Text(second[0]), "Current game snapshot:\n" + StateText(level20) + "\n\nWhere next?");
  EXPECT_EQ(second[1]["role"], "assistant");
  EXPECT_EQ(side_->Text(second[1]), "Head north.");
  EXPECT_EQ(side_->Text(second[2]), "And then?");

  ASSERT_TRUE(Turn(&level21, "Now?").ok());
  EXPECT_THAT(LastUserText(), StartsWith("Current game snapshot:\n" + StateText(level21)));

  // A character without a save chats without any state.
  chat_ = provider_->NewChat();
  ASSERT_TRUE(Turn(nullptr, "Hello").ok());
  EXPECT_EQ(LastUserText(), "Hello");
  EXPECT_EQ(LastMessages().size(), 1u);
}

TEST_P(ChatTest, ALongConversationStartsAfresh) {
  const contract::Snapshot snapshot = TestSnapshot();
  for (int turn = 1; turn <= 21; ++turn) {
    ASSERT_TRUE(Turn(&snapshot, "Next?").ok()) << turn;
  }
  // The 21st turn still carried the 40 messages before it.
  EXPECT_EQ(LastMessages().size(), 41u);
  ASSERT_TRUE(Turn(&snapshot, "Next?").ok());
  EXPECT_EQ(LastMessages().size(), 1u);
  EXPECT_THAT(LastUserText(), StartsWith("Current game snapshot:\n"));
}

TEST_P(ChatTest, PiecesArriveWhileTheReplyIsStillComing) {
  Scripted held = side_->Stream({"first ", "second"});
  held.hold_before = side_->TextPiece(1);
  side_->fake().Enqueue(held);
  std::mutex mu;
  std::condition_variable got;
  std::vector<std::string> pieces;
  std::thread turn([&] {
    auto reply = chat_->Send(Context::Background(), nullptr, "Hi", [&](std::string_view piece) {
      std::scoped_lock lock(mu);
      pieces.emplace_back(piece);
      got.notify_all();
    });
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(*reply, "first second");
  });
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(got.wait_for(lock, 5s, [&] { return !pieces.empty(); }));
    EXPECT_THAT(pieces, ElementsAre("first "));
  }
  // The fake holds the second piece back until now.
  for (int i = 0; i < 500 && !side_->fake().Holding(); ++i) std::this_thread::sleep_for(2ms);
  EXPECT_TRUE(side_->fake().Holding());
  side_->fake().Release();
  turn.join();
  EXPECT_THAT(pieces, ElementsAre("first ", "second"));
}

// A failed turn: the pieces that came before the failure, the sentence, and
// a conversation that keeps its history and sends the state again.
struct FailureCase {
  std::string name;
  bool claude_only;
  std::function<Scripted(Side&, bool claude)> script;
  std::vector<std::string> pieces;
  std::string sentence;
  std::chrono::milliseconds timeout{10000};
};

Scripted Without(Scripted reply, size_t last_pieces) {
  reply.pieces.resize(reply.pieces.size() - last_pieces);
  return reply;
}

TEST_P(ChatTest, FailedTurnsKeepTheHistoryAndSendTheStateAgain) {
  const bool claude = GetParam() == "claude";
  const std::vector<FailureCase> cases = {
      {"cut off", false,
       [](Side& s, bool claude) { return s.Stream({"Go ", "to"}, claude ? "max_tokens" : "length"); },
       {"Go ", "to"}, std::string(kCutOff)},
      {"refused", true, [](Side& s, bool) { return s.Stream({}, "refusal"); }, {}, std::string(kDeclined)},
      {"error inside the stream", true,
       [](Side& s, bool) {
         Scripted reply = Without(s.Stream({"Go "}), 3);
         reply.pieces.push_back(FakeAnthropic::ErrorEvent("overloaded_error", "Overloaded"));
         return reply;
       },
       {"Go "}, "The AI service is busy. Sync again in a moment."},
      {"stream stops early", false, [](Side& s, bool claude) { return Without(s.Stream({"Go "}), claude ? 3 : 2); },
       {"Go "}, std::string(kIncomplete)},
      {"key rejected", false,
       [](Side&, bool claude) {
         return claude ? FakeAnthropic::Error(401, "invalid x-api-key")
                       : FakeOpenAI::Error(401, "Incorrect API key provided", "invalid_request_error", "invalid_api_key");
       },
       {}, claude ? "Your Anthropic API key was rejected. Check it in Wayloom Companion."
                  : "Your OpenAI API key was rejected. Check it in Settings."},
      {"never starts", false,
       [](Side& s, bool) {
         Scripted reply = s.Stream({"late"});
         reply.hold_before = 0;
         return reply;
       },
       {}, std::string(kTooSlow), 300ms},
  };
  const contract::Snapshot snapshot = TestSnapshot();
  for (const FailureCase& c : cases) {
    if (c.claude_only && !claude) continue;
    SCOPED_TRACE(c.name);
    chat_ = side_->provider(c.timeout)->NewChat();
    ASSERT_TRUE(Turn(&snapshot, "First").ok());
    side_->fake().Enqueue(c.script(*side_, claude));
    std::vector<std::string> pieces;
    auto failed = Turn(&snapshot, "Second", &pieces);
    ASSERT_FALSE(failed.ok());
    ASSERT_NE(failed.error().FindUser(), nullptr) << failed.error().Text();
    EXPECT_EQ(failed.error().FindUser()->Text(), c.sentence);
    EXPECT_EQ(pieces, c.pieces);
    ASSERT_TRUE(Turn(&snapshot, "Third").ok());
    const std::vector<Json> messages = LastMessages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_THAT(side_->Text(messages[0]), HasSubstr("First"));
    EXPECT_EQ(LastUserText(), "Current game snapshot:\n" + StateText(snapshot) + "\n\nThird");
  }
}

// A vendor that streams pieces for ever: the answer stops at the cap of a
// whole reply, what was sent stays sent, the vendor's connection is closed,
// and the conversation goes on as after any failed turn.
TEST_P(ChatTest, AnAnswerWithoutEndStopsAtTheReplyCap) {
  const contract::Snapshot snapshot = TestSnapshot();
  ASSERT_TRUE(Turn(&snapshot, "First").ok());
  const std::string piece(4096, 'x');
  side_->fake().Enqueue(side_->Endless(piece));
  size_t received = 0;
  auto failed = chat_->Send(Context::Background(), &snapshot, "Second",
                            [&](std::string_view text) { received += text.size(); });
  ASSERT_FALSE(failed.ok());
  ASSERT_NE(failed.error().FindUser(), nullptr) << failed.error().Text();
  EXPECT_EQ(failed.error().FindUser()->Text(), kIncomplete);
  EXPECT_THAT(failed.error().Detail(), HasSubstr("streamed answer passed 8 MiB"));
  EXPECT_LE(received, kMaxReplyBody);
  EXPECT_GE(received, kMaxReplyBody - piece.size());
  EXPECT_TRUE(side_->fake().WaitForHangUps(1, 5s));

  ASSERT_TRUE(Turn(&snapshot, "Third").ok());
  const std::vector<Json> messages = LastMessages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(LastUserText(), "Current game snapshot:\n" + StateText(snapshot) + "\n\nThird");
}

// Thinking is kept for the history as text is, so it counts towards the
// cap; a block start far past the blocks so far makes no room for them.
TEST(MessageStreamTest, ThinkingWithoutEndStopsAtTheReplyCap) {
  const ChatDelta none;
  MessageStream stream(none);
  EXPECT_TRUE(stream.Line(R"(data: {"type":"content_block_start","index":4000000000,"content_block":{"type":"text","text":""}})"));
  EXPECT_TRUE(stream.Line(R"(data: {"type":"content_block_start","index":0,"content_block":{"type":"thinking","thinking":""}})"));
  const std::string delta = R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":")" +
                            std::string(1 << 16, 'x') + R"("}})";
  size_t lines = 0;
  while (stream.Line(delta) && lines < 1000) ++lines;
  EXPECT_TRUE(stream.too_long());
  EXPECT_EQ(lines, kMaxReplyBody / (1 << 16) - 1);
  EXPECT_EQ(stream.AssistantMessage()["content"].size(), 1u);
}

// The API refuses an assistant message without text, so a reply without
// any is not kept: the conversation goes on, and the state goes out again.
TEST(ClaudeChatTest, AReplyWithoutTextIsNotKept) {
  ClaudeSide side;
  side.server.Enqueue(side.Stream({}, ""));
  side.server.SetDefault(side.Stream({"Go west."}, ""));
  const auto chat = side.provider(10s)->NewChat();
  const contract::Snapshot snapshot = TestSnapshot();
  const auto send = [&](std::string_view message) {
    return chat->Send(Context::Background(), &snapshot, message, nullptr);
  };
  auto empty = send("Where?");
  ASSERT_TRUE(empty.ok()) << empty.error().Text();
  EXPECT_EQ(*empty, "");
  ASSERT_TRUE(send("Where now?").ok());
  const std::vector<Json> messages = side.Messages(side.server.LastRequest());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_THAT(side.Text(messages[0]), StartsWith("Current game snapshot:\n"));
}

TEST(ChatRequestTest, BothProtocolsStreamWithTheChatPromptAndNoOutputFormat) {
  EXPECT_THAT(ChatSystemPrompt(), StartsWith(std::string(kCoachPrompt)));
  EXPECT_THAT(ChatSystemPrompt(), HasSubstr("\nYou are chatting with the player on a second screen while they play."));
  EXPECT_THAT(ChatSystemPrompt(), ::testing::EndsWith("say what to check in game."));

  ClaudeSide claude;
  claude.server.SetDefault(FakeAnthropic::Stream({"ok"}));
  ASSERT_TRUE(claude.provider(10s)->NewChat()->Send(Context::Background(), nullptr, "Hi", nullptr).ok());
  const testing::Recorded sent = claude.server.LastRequest();
  const Json body = sent.Json();
  EXPECT_EQ(body["stream"], true);
  EXPECT_EQ(body["max_tokens"], kMaxOutputTokens);
  EXPECT_EQ(body["system"], Json::array({Json{{"type", "text"}, {"text", ChatSystemPrompt()}}}));
  EXPECT_EQ(body["cache_control"], Json({{"type", "ephemeral"}}));
  EXPECT_EQ(body["fallbacks"], "default");
  EXPECT_EQ(body["output_config"], Json({{"effort", "low"}}));
  EXPECT_EQ(sent.Header("anthropic-beta"), std::string(kFallbackBeta));

  for (const Vendor& vendor : {OpenAIVendor(), MistralVendor()}) {
    FakeOpenAI fake;
    fake.SetDefault(FakeOpenAI::Stream({"ok"}));
    auto compat = NewCompat(vendor, "key", vendor.ID == "openai" ? "gpt-5-mini" : "mistral-small-latest", "low",
                            fake.url());
    auto reply = compat->NewChat()->Send(Context::Background(), nullptr, "Hi", nullptr);
    ASSERT_TRUE(reply.ok()) << reply.error().Text();
    EXPECT_EQ(*reply, "ok");
    const Json request = fake.LastRequest().Json();
    EXPECT_EQ(request["stream"], true) << vendor.ID;
    EXPECT_FALSE(request.contains("response_format")) << vendor.ID;
    EXPECT_EQ(request["messages"][0], Json({{"role", "system"}, {"content", ChatSystemPrompt()}}));
    EXPECT_EQ(request[vendor.MaxTokensField], kMaxOutputTokens) << vendor.ID;
    EXPECT_EQ(request.contains("reasoning_effort"), vendor.ID == "openai") << vendor.ID;
  }
}

TEST(CompletionStreamTest, ReadsOnlyDataLinesAndSkipsWhatDoesNotParse) {
  std::vector<std::string> pieces;
  const ChatDelta collect = [&](std::string_view piece) { pieces.emplace_back(piece); };
  CompletionStream stream(collect);
  const struct {
    std::string line;
    bool goes_on;
  } lines[] = {
      {": keep-alive", true},
      {"event: message", true},
      {R"(data:{"choices":[{"delta":{"content":"A"}}]})", true},
      {"data: not json", true},
      {R"(data: {"choices":[]})", true},
      {R"(data: {"error":{"message":"boom"}})", true},
      {R"(data: {"choices":[{"delta":{"content":"B"},"finish_reason":"length"}]})", true},
      {R"(data: {"choices":[{"delta":{},"finish_reason":"stop"}]})", true},
      {"data:  [DONE]  ", false},
  };
  for (const auto& [line, goes_on] : lines) EXPECT_EQ(stream.Line(line), goes_on) << line;
  EXPECT_THAT(pieces, ElementsAre("A", "B"));
  EXPECT_EQ(stream.text(), "AB");
  EXPECT_EQ(stream.finish_reason(), "stop");
  EXPECT_TRUE(stream.done());
}

}  // namespace
}  // namespace kv::advisor

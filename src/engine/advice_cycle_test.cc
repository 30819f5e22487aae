/*
 * Tests NextLatency and the engine's advice cycle from end to end. AdviceTest writes save files,
 * scans them and waits for advice from a fake Anthropic server, then checks the character's inbox,
 * the inbox file written for the addon, the log and the state file. The cases cover requested,
 * automatic and manual advice, old requests, a request arriving mid-answer, failures, time-outs
 * and Pin.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/engine_test_fixture.h"
#include "engine/state_file.h"

namespace kv::engine {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::FakeAnthropic;

// The new estimate is the mean of the old one and the latest seconds, rounded up. For example, (12
// + 30) / 2 = 21 and (12 + 11) / 2 = 11.5 becomes 12, while 0 seconds keeps the estimate
// unchanged.
TEST(NextLatencyTest, MeanRoundedUp) {
  EXPECT_EQ(NextLatency(12, 30), 21);
  EXPECT_EQ(NextLatency(12, 11), 12);
  EXPECT_EQ(NextLatency(12, 0), 12);
  EXPECT_EQ(NextLatency(1, 1), 1);
}

class AdviceTest : public EngineFixture {
 protected:
  // One save, scanned, with the advice it started finished.
  void Save(const json::Json& sync) {
    Advance(std::chrono::seconds(1));
    WriteSave(sync);
    ScanAndWait();
  }
  // Returns the stored inbox of the single character these tests use.
  std::shared_ptr<const contract::Inbox> Inbox() { return Find("Thrall-Whitemane")->inbox; }
};

TEST_F(AdviceTest, SyncSaveWritesAdviceForTheGame) {
  Start();
  // A sync save whose request sequence 5 is newer than any answered one counts as a request, so
  // exactly one call reaches the provider.
  Save(Sync(5, 5, "sync", NowSeconds()));

  ASSERT_EQ(fake_.RequestCount(), 1u);
  auto inbox = Inbox();
  ASSERT_TRUE(inbox);
  EXPECT_EQ(inbox->status, "ok");
  EXPECT_EQ(inbox->source, "Claude");
  EXPECT_EQ(inbox->basedOnSeq, 5);
  EXPECT_EQ(inbox->character, "Thrall-Whitemane");
  EXPECT_EQ(inbox->generatedAt, NowSeconds());
  EXPECT_EQ(inbox->headline, "Turn in at the Crossroads");
  EXPECT_FALSE(Find("Thrall-Whitemane")->thinking);

  const std::string text = InboxText();
  EXPECT_THAT(text, HasSubstr("-- Written by Wayloom Companion 0.7.1 on "));
  EXPECT_THAT(text, HasSubstr("Turn in at the Crossroads"));
  EXPECT_THAT(text, HasSubstr("[\"basedOnSeq\"] = 5,"));
  EXPECT_TRUE(Logged("Asking Claude for Thrall-Whitemane (level 20, request)"));
  EXPECT_THAT(Log().back(), HasSubstr("Advice ready for Thrall-Whitemane in 0s: Turn in"));
  EXPECT_EQ(LoadStateFile(StatePath()).characters.at("Thrall-Whitemane").answeredSeq, 5);

  // The same save seen again asks nothing more.
  Save(Sync(6, 5, "load", NowSeconds()));
  // Request 5 is already answered and a load save is not automatic, so the count stays at 1.
  EXPECT_EQ(fake_.RequestCount(), 1u);
}

TEST_F(AdviceTest, OldRequestsArePassedOver) {
  Start();
  Save(Sync(5, 5, "sync", NowSeconds() - 10 * 60));
  EXPECT_EQ(fake_.RequestCount(), 1u);

  // The ten-minute-old request above was still answered, but this twenty-minute-old one is passed
  // over without a call.
  Save(Sync(8, 8, "sync", NowSeconds() - 20 * 60));
  EXPECT_EQ(fake_.RequestCount(), 1u);
  // Passing over changes only the in-memory answered sequence, so the state file still holds 5
  // until something saves it.
  EXPECT_EQ(LoadStateFile(StatePath()).characters.at("Thrall-Whitemane").answeredSeq, 5);
  // Passing over moves the answered sequence up (saved with the next point).
  Save(Sync(9, 8, "load", NowSeconds()));
  EXPECT_EQ(LoadStateFile(StatePath()).characters.at("Thrall-Whitemane").answeredSeq, 8);
  EXPECT_EQ(fake_.RequestCount(), 1u);
}

TEST_F(AdviceTest, AutomaticAdviceAtMostEveryFiveMinutesAndOnlyForNewState) {
  auto_advice_ = true;
  Start();
  Save(Sync(1, 0, "auto", NowSeconds(), 20));
  EXPECT_EQ(fake_.RequestCount(), 1u);
  Advance(std::chrono::minutes(2));
  // Only two minutes after the last automatic call, the interval has not passed, even though the
  // level changed to 21.
  Save(Sync(2, 0, "auto", NowSeconds(), 21));
  EXPECT_EQ(fake_.RequestCount(), 1u);
  Advance(std::chrono::minutes(4));
  // Six minutes after the first call the interval has passed and the level-21 state is new, so a
  // second call is made.
  Save(Sync(3, 0, "auto", NowSeconds(), 21));
  EXPECT_EQ(fake_.RequestCount(), 2u);
  EXPECT_TRUE(Logged("Asking Claude for Thrall-Whitemane (level 21, auto)"));

  // Six minutes on, a save with the same game state asks nothing.
  Advance(std::chrono::minutes(6));
  // The interval has passed again, but the state hash matches the last advice, so adviseIfDue
  // stops before asking.
  Save(Sync(4, 0, "auto", NowSeconds(), 21));
  EXPECT_EQ(fake_.RequestCount(), 2u);
}

TEST_F(AdviceTest, AutoSavesAskNothingWhenAutoAdviceIsOff) {
  Start();
  // With automatic advice off, an automatic save with request sequence 0 starts nothing, and the
  // load save after it starts nothing either.
  Save(Sync(1, 0, "auto", NowSeconds()));
  Save(Sync(2, 0, "load", NowSeconds()));
  EXPECT_EQ(fake_.RequestCount(), 0u);
  EXPECT_FALSE(Inbox());
}

TEST_F(AdviceTest, ARequestArrivingWhileThinkingIsServedAfterwards) {
  Start();
  // The first answer is delayed 600 ms, so the later save and the Refresh both arrive while the
  // character is still advising.
  fake_.Enqueue({.body = FakeAnthropic::Message(kAdviceJSON), .delay = std::chrono::milliseconds(600)});
  WriteSave(Sync(5, 5, "sync", NowSeconds()));
  engine_->Scan(Context::Background());
  EXPECT_TRUE(Find("Thrall-Whitemane")->thinking);
  // Refresh while thinking starts nothing more.
  EXPECT_TRUE(engine_->Refresh(Context::Background(), "Thrall-Whitemane"));

  Advance(std::chrono::seconds(1));
  WriteSave(Sync(6, 6, "sync", NowSeconds()));
  engine_->Scan(Context::Background());
  engine_->Wait();
  // Refresh added nothing. The second call comes from request 6, which runAdvice picks up through
  // adviseIfDue once the first answer is stored.
  EXPECT_EQ(fake_.RequestCount(), 2u);
  EXPECT_EQ(Inbox()->basedOnSeq, 6);
}

TEST_F(AdviceTest, FailuresKeepTheLastGoodAdvice) {
  Start();
  Save(Sync(5, 5, "sync", NowSeconds()));
  // The 401 turns into an error inbox that keeps the last good headline but records the newer
  // sequence 6.
  fake_.Enqueue(FakeAnthropic::Error(401, "invalid x-api-key"));
  Save(Sync(6, 6, "sync", NowSeconds()));

  auto inbox = Inbox();
  EXPECT_EQ(inbox->status, "error");
  EXPECT_EQ(inbox->basedOnSeq, 6);
  EXPECT_EQ(inbox->headline, "Turn in at the Crossroads");
  EXPECT_FALSE(inbox->error.empty());
  EXPECT_TRUE(Logged("No advice for Thrall-Whitemane: " + inbox->error));
  EXPECT_THAT(InboxText(), HasSubstr("[\"status\"] = \"error\","));
}

TEST_F(AdviceTest, NoProviderWritesTheReasonAtOnce) {
  // With no provider, startAdvise finishes at once with this text as the error, so no call reaches
  // the fake server.
  no_provider_ = Error("add your Claude (Anthropic) API key in Wayloom Companion's Settings");
  Start();
  Save(Sync(5, 5, "sync", NowSeconds()));
  auto inbox = Inbox();
  EXPECT_EQ(inbox->status, "error");
  EXPECT_EQ(inbox->error, "add your Claude (Anthropic) API key in Wayloom Companion's Settings");
  EXPECT_EQ(inbox->basedOnSeq, 5);
  EXPECT_THAT(InboxText(), HasSubstr("add your Claude (Anthropic) API key"));
  EXPECT_EQ(fake_.RequestCount(), 0u);
}

TEST_F(AdviceTest, BadRepliesEndAsSentencesForThePlayer) {
  struct Case {
    const char* name;
    testing::Scripted reply;
  };
  const Case cases[] = {
      {"not JSON", {.body = FakeAnthropic::Message("Sure! Here is some advice.")}},
      {"cut off", {.body = FakeAnthropic::Message(R"({"headline":"Go)", "max_tokens")}},
      {"refused", {.body = FakeAnthropic::Message("", "refusal")}},
      {"overloaded", FakeAnthropic::Error(529, "Overloaded")},
  };
  Start();
  int seq = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each reply is queued three times, so every call made for one save gets the same bad reply.
    fake_.Enqueue(c.reply);
    fake_.Enqueue(c.reply);
    fake_.Enqueue(c.reply);
    ++seq;
    Save(Sync(seq, seq, "sync", NowSeconds()));
    auto inbox = Inbox();
    EXPECT_EQ(inbox->status, "error");
    EXPECT_EQ(inbox->basedOnSeq, seq);
    EXPECT_FALSE(inbox->error.empty());
    // The player's error text contains no raw JSON.
    EXPECT_THAT(inbox->error, Not(HasSubstr("{")));
  }
}

TEST_F(AdviceTest, AVendorThatNeverAnswersIsCutAtTheTimeOut) {
  Options options = MakeOptions();
  options.adviceTimeout = std::chrono::milliseconds(300);
  engine_ = std::make_unique<Engine>(options);
  // The fake answers only after 30 s. With a 300 ms advice time-out, the save must end well inside
  // 10 s and leave an error inbox.
  fake_.SetDefault({.body = FakeAnthropic::Message(kAdviceJSON), .delay = std::chrono::seconds(30)});
  const auto start = std::chrono::steady_clock::now();
  Save(Sync(5, 5, "sync", NowSeconds()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(Inbox()->status, "error");
}

TEST_F(AdviceTest, TheGameCopyLeavesOutPaymentTalk) {
  fake_.SetDefault({.body = FakeAnthropic::Message(
                        R"({"headline":"Go premium for faster levelling","steps":[{"kind":"travel",)"
                        R"("text":"Fly to Ratchet","detail":"","questIDs":[]},{"kind":"vendor",)"
                        R"("text":"Buy bags for $5","detail":"","questIDs":[]}],)"
                        R"("tips":[{"kind":"general","text":"Keep your hearthstone set"}],)"
                        R"("skips":[],"answer":""})")});
  Start();
  Save(Sync(5, 5, "sync", NowSeconds()));

  EXPECT_EQ(Inbox()->headline, "Go premium for faster levelling");
  EXPECT_EQ(Inbox()->steps.size(), 2u);
  // The stored inbox keeps the provider's text unchanged, while the copy written for the game
  // drops the headline and step that mention payment.
  const std::string text = InboxText();
  EXPECT_THAT(text, Not(HasSubstr("premium")));
  EXPECT_THAT(text, Not(HasSubstr("$5")));
  EXPECT_THAT(text, HasSubstr("Fly to Ratchet"));
  EXPECT_THAT(text, HasSubstr("Keep your hearthstone set"));
}

TEST_F(AdviceTest, AnInboxThatCannotBeWrittenIsAProblem) {
  Start();
  // Removing the Wayloom addon folder makes writeInbox fail, and the failure becomes the
  // character's problem text.
  std::filesystem::remove_all(FlavorDir() + "/Interface/AddOns/Wayloom");
  // Another addon keeps the AddOns folder in place, so only the Wayloom folder itself is missing.
  dir_.Write("wow/_classic_era_/Interface/AddOns/Other/Other.toc", "");
  Save(Sync(5, 5, "sync", NowSeconds()));
  EXPECT_EQ(Find("Thrall-Whitemane")->problem,
            "Couldn't write advice for the addon: Wayloom is not installed in this game folder");
  EXPECT_EQ(Inbox()->status, "ok");  // the dashboard still has it
}

TEST_F(AdviceTest, RefreshAndPin) {
  Start();
  // Both calls fail for a character that has never been saved, each with its own message.
  EXPECT_EQ(engine_->Refresh(Context::Background(), "Nobody-Here").error().Text(),
            "no game data for this character yet: log in and type /kv sync");
  EXPECT_EQ(engine_->Pin("Nobody-Here", "q", "a").error().Text(), "unknown character");

  // A load save with request sequence 0 asks for nothing by itself, so the advice comes from
  // Refresh and is logged as manual.
  Save(Sync(5, 0, "load", NowSeconds()));
  ASSERT_TRUE(engine_->Refresh(Context::Background(), "Thrall-Whitemane"));
  engine_->Wait();
  EXPECT_TRUE(Logged("Asking Claude for Thrall-Whitemane (level 20, manual)"));
  EXPECT_EQ(Inbox()->status, "ok");

  // Pin adds the answer to the existing inbox and keeps its headline.
  ASSERT_TRUE(engine_->Pin("Thrall-Whitemane", "Where is the trainer?", "In Orgrimmar."));
  ASSERT_TRUE(Inbox()->answer);
  EXPECT_EQ(Inbox()->answer->text, "In Orgrimmar.");
  EXPECT_EQ(Inbox()->headline, "Turn in at the Crossroads");
  EXPECT_THAT(InboxText(), HasSubstr("In Orgrimmar."));
}

TEST_F(AdviceTest, PinWithoutAdviceStartsAChatInbox) {
  Start();
  // The hour-old request 4 is passed over, so no inbox exists. Pin then starts a Chat inbox whose
  // basedOnSeq is the answered sequence 4.
  Save(Sync(5, 4, "load", NowSeconds() - 3600));
  ASSERT_TRUE(engine_->Pin("Thrall-Whitemane", "Q?", "A."));
  EXPECT_EQ(Inbox()->source, "Chat");
  EXPECT_EQ(Inbox()->status, "ok");
  EXPECT_EQ(Inbox()->basedOnSeq, 4);
}

}  // namespace
}  // namespace kv::engine

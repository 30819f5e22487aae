#include "app/live_updates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace kv::app {
namespace {

using namespace std::chrono_literals;

// A state that counts its encodings and says which one it is.
struct CountedState {
  std::atomic<int> encodings{0};
  std::function<void()> while_encoding;
  std::string operator()() {
    const int n = ++encodings;
    if (while_encoding) while_encoding();
    return "{\"n\":" + std::to_string(n) + "}";
  }
};

TEST(LiveUpdatesTest, TheStateIsEncodedOncePerChange) {
  CountedState state;
  LiveUpdates live([&] { return state(); }, 10ms, [] { return 25s; });
  const auto first = live.Current();
  EXPECT_EQ(first->body, "{\"n\":1}\n");
  EXPECT_EQ(*first->event, "data: {\"n\":1}\n\n");
  EXPECT_EQ(live.Current(), first);
  EXPECT_EQ(state.encodings.load(), 1);

  // Many readers right after a change wait for one encoding.
  live.Changed();
  std::vector<std::shared_ptr<const EncodedState>> seen(8);
  std::vector<std::thread> readers;
  for (auto& slot : seen) readers.emplace_back([&] { slot = live.Current(); });
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(state.encodings.load(), 2);
  for (const auto& encoded : seen) EXPECT_EQ(encoded->body, "{\"n\":2}\n");
  EXPECT_GT(seen[0]->version, first->version);
}

TEST(LiveUpdatesTest, EndingTheStreamsEndsOnlyTheOpenOnes) {
  CountedState state;
  LiveUpdates live([&] { return state(); }, 10ms, [] { return 25s; });
  const auto a = live.Open(), b = live.Open();
  EXPECT_EQ(live.Count(), 2u);
  live.EndStreams();
  EXPECT_TRUE(a->Gone());
  EXPECT_TRUE(b->Gone());
  EXPECT_EQ(live.Count(), 0u);
  const auto later = live.Open();
  EXPECT_FALSE(later->Gone());
  EXPECT_EQ(live.Count(), 1u);
}

// The state may change while it is being encoded; the text then stands for
// the version before that change, and the next reader encodes again.
TEST(LiveUpdatesTest, AChangeDuringAnEncodingMakesItsTextOld) {
  CountedState state;
  LiveUpdates live([&] { return state(); }, 10ms, [] { return 25s; });
  state.while_encoding = [&] {
    state.while_encoding = nullptr;
    live.Changed();
  };
  EXPECT_EQ(live.Current()->body, "{\"n\":1}\n");
  EXPECT_EQ(live.Current()->body, "{\"n\":2}\n");
  EXPECT_EQ(live.Current()->body, "{\"n\":2}\n");
}

}  // namespace
}  // namespace kv::app

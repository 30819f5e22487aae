/*
 * Checks ArmoryState on its own, with a clock fixed at kNow. Loading saved text keeps the account
 * list and only records younger than kArmoryLifeSeconds, and damaged text leaves everything empty.
 * A read without a profile keeps the stored profile of the same slug, and each key can be marked
 * as being read only once at a time. After a sign-out, work of the earlier generation stores and
 * writes nothing. Read builds the records that the store tests pass in.
 */
#include "app/armory_state.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace kv::app {
namespace {

// The clock every state here uses, so a record's age is an exact multiple of kDay.
constexpr int64_t kNow = 1'800'000'000;
constexpr int64_t kDay = 24 * 3600;

// With with_profile set, the read has a profile, one item and render, so a test can tell whether
// the record it gets back still holds the earlier read.
Armory Read(std::string slug, bool with_profile, std::string error = "") {
  Armory a;
  a.slug = std::move(slug);
  a.region = "eu";
  if (with_profile) {
    a.profile = bnet::Profile{};
    a.profile->name = "Thrall";
    a.profile->level = 30;
    a.equipment.push_back(bnet::Item{});
    a.render = true;
  }
  a.fetchedAt = kNow;
  a.error = std::move(error);
  return a;
}

TEST(ArmoryState, LoadTakesTheAccountAndOnlyRecordsYoungerThan30Days) {
  ArmoryState state([] { return kNow; });
  // The ages are set around the limit: 31 days and exactly 30 days are dropped and 29 days is
  // kept, so a record at the limit already counts as too old. The null entry is dropped as well,
  // which leaves one record.
  state.Load(fmt::format(R"({{"account":[{{"name":"Thrall","slug":"thrall","level":30}}],
    "armory":{{"Old-Realm":{{"slug":"old","region":"eu","render":false,"avatar":false,"fetchedAt":{}}},
              "Edge-Realm":{{"slug":"edge","region":"eu","render":false,"avatar":false,"fetchedAt":{}}},
              "New-Realm":{{"slug":"new","region":"eu","render":false,"avatar":false,"fetchedAt":{}}},
              "Null-Realm":null}}}})",
                         kNow - 31 * kDay, kNow - 30 * kDay, kNow - 29 * kDay));
  ASSERT_EQ(state.Account().size(), 1u);
  const auto records = state.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records.begin()->first, "New-Realm");
}

TEST(ArmoryState, ADamagedFileLeavesTheStateEmpty) {
  // Empty text, a cut-off object, an array, an account of the wrong type and a fetchedAt of the
  // wrong type each count as damaged.
  for (const std::string_view text : {"", "{", "[]", R"({"account":{},"armory":{}})",
                                      R"({"account":[],"armory":{"K":{"fetchedAt":"soon"}}})"}) {
    ArmoryState state([] { return kNow; });
    state.Load(text);
    EXPECT_TRUE(state.Account().empty()) << text;
    EXPECT_TRUE(state.Records().empty()) << text;
  }
}

TEST(ArmoryState, AFailedReadKeepsTheEarlierProfileOfTheSameSlug) {
  ArmoryState state([] { return kNow; });
  const auto gen = state.Current();
  ASSERT_TRUE(state.Store(gen, "Thrall-Realm", Read("thrall", true)));
  // Same key and slug but no profile: the stored profile, equipment and render stay, and only the
  // error is new.
  const auto kept = state.Store(gen, "Thrall-Realm", Read("thrall", false, "Battle.net is rate limiting requests, try again in a minute"));
  ASSERT_TRUE(kept && kept->profile);
  EXPECT_EQ(kept->equipment.size(), 1u);
  EXPECT_TRUE(kept->render);
  EXPECT_EQ(kept->error, "Battle.net is rate limiting requests, try again in a minute");

  // A success clears the error; another slug replaces the record whole.
  EXPECT_EQ(state.Store(gen, "Thrall-Realm", Read("thrall", true))->error, "");
  // A different slug with no profile replaces the record whole, so the earlier profile is gone.
  const auto other = state.Store(gen, "Thrall-Realm", Read("other", false, "not listed"));
  EXPECT_FALSE(other->profile);
  EXPECT_EQ(other->slug, "other");
}

TEST(ArmoryState, ReadsAreMarkedOncePerKey) {
  ArmoryState state([] { return kNow; });
  EXPECT_TRUE(state.BeginRead("A-R"));
  EXPECT_FALSE(state.BeginRead("A-R"));
  EXPECT_TRUE(state.BeginRead("B-R"));
  EXPECT_EQ(state.Reading().size(), 2u);
  state.EndRead("A-R");
  // EndRead frees the key, so it can be marked again.
  EXPECT_TRUE(state.BeginRead("A-R"));
}

TEST(ArmoryState, WorkBegunBeforeASignOutStoresAndWritesNothing) {
  ArmoryState state([] { return kNow; });
  const auto before = state.Current();
  ASSERT_TRUE(state.Store(before, "A-R", Read("a", true)));
  state.SetError("Battle.net sign-in expired");
  state.Clear();
  EXPECT_TRUE(state.Records().empty());
  EXPECT_EQ(state.Error(), "");

  // `before` now names an ended generation, so Store, SetAccount and Save all refuse it; Save
  // still returns success while calling write zero times.
  EXPECT_FALSE(state.Store(before, "A-R", Read("a", true)));
  EXPECT_FALSE(state.SetAccount(before, {bnet::AccountCharacter{}}));
  int writes = 0;
  ASSERT_TRUE(state.Save(before, [&](std::string_view) { ++writes; return Ok(); }));
  EXPECT_EQ(writes, 0);
  EXPECT_TRUE(state.Records().empty());
  EXPECT_TRUE(state.Account().empty());

  // Work of the new sign-in stores and writes.
  const auto after = state.Current();
  ASSERT_TRUE(state.Store(after, "A-R", Read("a", true)));
  std::string written;
  ASSERT_TRUE(state.Save(after, [&](std::string_view text) { written = text; return Ok(); }));
  // A fresh state loading the written text shows that the profile survives the saved file.
  ArmoryState reloaded([] { return kNow; });
  reloaded.Load(written);
  ASSERT_TRUE(reloaded.Record("A-R"));
  EXPECT_EQ(reloaded.Record("A-R")->profile->name, "Thrall");
}

}  // namespace
}  // namespace kv::app

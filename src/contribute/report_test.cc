#include "contribute/report.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "contribute/local_secret.h"
#include "contribute/upload.h"
#include "luav/reader.h"
#include "support/fake_maker_service.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace kv::contribute {
namespace {

contract::Snapshot Thrall(int level = 20) {
  contract::Snapshot s;
  s.addon = "1.4.0";
  s.savedAt = 1700000000;
  s.mode = "leveling";
  s.character.key = "Thrall-Whitemane";
  s.character.name = "Thrall";
  s.character.realm = "Whitemane";
  s.character.level = level;
  s.character.class_ = "WARRIOR";
  s.character.inGroup = true;
  s.location.zone = "The Barrens";
  s.location.mapID = 1413;
  contract::Quest quest;
  quest.id = 870;
  quest.title = "The Forgotten Pools";
  quest.objectives = {{"a", 1, 4, false}, {"b", 2, 3, false}};
  s.quests.push_back(quest);
  return s;
}

TEST(CharacterIDTest, KeyedByTheLocalSecret) {
  const std::string id = CharacterID("secret", "install-a", "Thrall-Whitemane");
  EXPECT_EQ(id.size(), 16u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(id, CharacterID("secret", "install-a", "Thrall-Whitemane"));
  EXPECT_NE(id, CharacterID("secret", "install-b", "Thrall-Whitemane"));
  EXPECT_NE(id, CharacterID("other secret", "install-a", "Thrall-Whitemane"));
}

TEST(FromSnapshotTest, OnlyWhatTheConsentListNames) {
  contract::Inbox inbox;
  inbox.status = "bad";
  inbox.latency = 12;
  const std::string json = json::Encode(FromSnapshot("k", "i", Thrall(), &inbox));
  for (const char* absent : {"Thrall", "Whitemane", "Forgotten", "inGroup", "mode", "savedAt"}) {
    EXPECT_EQ(json.find(absent), std::string::npos) << absent << " in " << json;
  }
  EXPECT_NE(json.find("\"quests\":[{\"id\":870,\"have\":3,\"need\":7}]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"location\":{\"mapID\":1413,\"zone\":\"The Barrens\"}"), std::string::npos) << json;
  EXPECT_NE(json.find("\"advice\":{\"status\":\"error\",\"seconds\":12}"), std::string::npos) << json;
}

Report WithWorld(const std::string& install, std::vector<Character> characters) {
  auto document = luav::ParseFile("KorvelDB = { npcs = { b = 2, a = 1 } }");
  auto world = std::make_shared<WorldData>();
  world->Merge(document->Find("KorvelDB"), PrivateText({}));
  Report r;
  r.install = install;
  r.app = "0.1.0";
  r.characters = std::move(characters);
  r.usage = {"linux", "amd64", "m", "fast"};
  r.world = world;
  return r;
}

TEST(EncodeTest, HashFollowsTheContentOnly) {
  const Character a = FromSnapshot("k", "i", Thrall(20), nullptr);
  Character b = a;
  b.id = "0000000000000000";
  const Encoded first = Encode(WithWorld("install-1", {a, b}));
  EXPECT_EQ(first.body.substr(0, 40), "{\"schema\":2,\"install\":\"install-1\",\"app\":");
  EXPECT_NE(first.body.find("\"usage\":{\"os\":\"linux\",\"arch\":\"amd64\",\"model\":\"m\",\"speed\":\"fast\"},"
                            "\"npcs\":{\"a\":1,\"b\":2}}"),
            std::string::npos)
      << first.body;
  EXPECT_EQ(first.hash.size(), 64u);
  EXPECT_EQ(Encode(WithWorld("install-2", {b, a})).hash, first.hash);
  const Character older = FromSnapshot("k", "i", Thrall(21), nullptr);
  EXPECT_NE(Encode(WithWorld("install-1", {older, b})).hash, first.hash);
}

TEST(SendTest, GzipsAndTellsTheStatus) {
  testing::FakeMakerService service;
  const std::string body = "{\"schema\":2}";
  service.Enqueue({.status = 201});
  EXPECT_TRUE(Send(Context::Background(), service.url(), body).ok());
  ASSERT_EQ(service.Reports().size(), 1u);
  EXPECT_EQ(service.Reports()[0], body);
  const auto sent = service.LastRequest();
  EXPECT_EQ(sent.Header("Content-Encoding"), "gzip");
  EXPECT_EQ(sent.Header("User-Agent"), "KorvelCompanion");

  const struct {
    testing::Scripted reply;
    std::string want;
  } kCases[] = {
      {{.status = 503, .body = "busy"}, "Wayloom server answered 503 Service Unavailable"},
      {testing::FakeMakerService::Moved(), "Wayloom server answered 301 Moved Permanently"},
  };
  for (const auto& c : kCases) {
    service.Enqueue(c.reply);
    auto status = Send(Context::Background(), service.url(), body);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().Text(), c.want);
  }
  EXPECT_EQ(Send(Context::Background(), "", body).error().Text(), "this build has no Wayloom server");
  auto refused = Send(Context::Background(), testing::RefusingAddress(), body);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().Text().starts_with("can't reach the Wayloom server: ")) << refused.error().Text();
}

TEST(SendTest, TheTestRunNeverLeavesThisMachine) {
  testing::ScopedEnv loopback("KV_LOOPBACK_ONLY", "1");
  auto status = Send(Context::Background(), "https://example.invalid", "{}");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().Text(), "this test run may not reach https://example.invalid");
}

}  // namespace
}  // namespace kv::contribute

namespace kv::contribute {
namespace {

TEST(LocalSecretTest, MadeOnceKeptPrivate) {
  testing::TempDir dir;
  const std::string path = dir.Join(kSecretFile);
  auto first = LocalSecret(path);
  ASSERT_TRUE(first.ok()) << first.error().Text();
  EXPECT_EQ(first->size(), 64u);
  EXPECT_EQ(*LocalSecret(path), *first);
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
}  // namespace kv::contribute

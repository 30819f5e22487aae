/*
 * Tests the client against a local fake of the profile API that serves fixed replies, accepts one
 * token and records each request. Each test builds a fresh client whose token getter returns a
 * fixed string and whose refused hook appends to refused_. It then checks the converted records,
 * the request's headers and query, or the error that a scripted reply produces.
 */
#include "bnet/profile_client.h"

#include <gtest/gtest.h>

#include "base/json_record.h"
#include "bnet/bnet_test_endpoints.h"
#include "bnet/errors.h"
#include "support/fake_profile_api.h"

namespace kv::bnet {
namespace {

using testing::FakeProfileApi;
using testing::Reply;
using testing::Scripted;

// A profile whose equipped_item_level is 0, so the itemLevel expected below comes from
// average_item_level (38); zero achievement points and a spec without a name are left out of the
// encoded record.
constexpr char kCharacter[] = R"({
  "name": "Thrall", "level": 42, "experience": 1200,
  "character_class": {"name": "Shaman"}, "race": {"name": "Orc"},
  "faction": {"type": "HORDE"}, "guild": {"name": "Frostwolves"},
  "equipped_item_level": 0, "average_item_level": 38, "achievement_points": 0,
  "last_login_timestamp": 1765000000000, "active_spec": {"id": 0}
})";

// Three items that exercise the converter's edge cases: a full weapon, an arrow with a hidden
// subclass and an empty damage text, and an item with an unknown slot and null lists.
constexpr char kEquipment[] = R"json({"equipped_items": [
  {"item": {"id": 19019}, "slot": {"type": "MAIN_HAND"}, "name": "Thunderfury",
   "quality": {"type": "LEGENDARY"}, "level": {"value": 80},
   "item_subclass": {"name": "Sword"}, "is_subclass_hidden": false,
   "weapon": {"damage": {"display_string": "44 - 115 Damage", "min_value": 44, "max_value": 115},
              "attack_speed": {"value": 1900, "display_string": "Speed 1.90"},
              "dps": {"value": 41.8, "display_string": "(41.8 damage per second)"},
              "additional_damage": [{"display_string": "+ 16 - 30 Nature Damage"}]},
   "stats": [{"type": {"type": "AGILITY"}, "value": 5, "display": {"display_string": "+5 Agility"}},
             {"type": {"type": "X"}, "value": 1, "display": {"display_string": ""}},
             {"type": {"type": "STAMINA"}, "value": 8, "is_equip_bonus": true,
              "display": {"display_string": "+8 Stamina"}}],
   "enchantments": [{"display_string": "Crusader"}, {"display_string": ""}],
   "requirements": {"level": {"value": 60}, "playable_classes": {"display_string": "Classes: Shaman"}},
   "set": {"item_set": {"name": "Earthfury"}, "display_string": "Earthfury (1/8)",
           "items": [{"item": {"name": "A"}, "is_equipped": true}, {"item": {"name": ""}}],
           "effects": [{"display_string": "(3) Set: x", "is_active": false}]},
   "sell_price": {"value": 155000}},
  {"item": {"id": 1}, "slot": {"type": "AMMO"}, "name": "Arrow", "quality": {"type": "SHINY"},
   "item_subclass": {"name": "Arrow"}, "is_subclass_hidden": true,
   "weapon": {"damage": {"display_string": ""}}},
  {"item": {"id": 2}, "slot": {"type": "EARRING"}, "name": "Odd", "quality": {"type": "POOR"},
   "stats": null, "spells": null}
]})json";

class ProfileClientTest : public ::testing::Test {
 protected:
  // The fake stands for the classic1x flavour in region eu, which is why request targets carry
  // namespaces such as profile-classic1x-eu.
  ProfileClientTest() : api_("classic1x", "eu") {
    api_.AcceptToken("good");
    api_.Serve("/profile/wow/character/whitemane/thrall", kCharacter);
    api_.Serve("/profile/wow/character/whitemane/thrall/equipment", kEquipment);
  }

  Client MakeClient(std::string token = "good") {
    TokenSource source;
    // The getter hands back the given token unchanged, so a test can pick a token the fake does
    // not accept.
    source.get = [token](const Context&) -> Result<std::string> { return token; };
    // Records every refused token so tests can check which one the client reported.
    source.refused = [this](const std::string& access) { refused_.push_back(access); };
    return Client("eu", source, TestEndpoints("", api_.url(), 1));
  }

  FakeProfileApi api_;
  std::vector<std::string> refused_;
};

TEST_F(ProfileClientTest, ReadsTheProfileWithTokenLocaleAndNamespace) {
  auto profile = MakeClient().Character(Context::Background(), "thrall-whitemane");
  ASSERT_TRUE(profile.ok()) << profile.error().Text();
  // The encoding follows the field order of Profile's KV_JSON_FIELDS and leaves out the empty
  // surname, achievement points and active spec.
  EXPECT_EQ(json::Encode(*profile),
            R"({"name":"Thrall","level":42,"class":"Shaman","race":"Orc","faction":"HORDE",)"
            R"("guild":"Frostwolves","itemLevel":38,"lastLogin":1765000000000,"experience":1200})");
  const auto request = api_.overrides().Requests().back();
  EXPECT_EQ(request.Header("Authorization"), "Bearer good");
  EXPECT_EQ(request.Header("Accept"), "application/json");
}

TEST_F(ProfileClientTest, TurnsEquipmentIntoItems) {
  auto items = MakeClient().Equipment(Context::Background(), "thrall-whitemane");
  ASSERT_TRUE(items.ok()) << items.error().Text();
  ASSERT_EQ(items->size(), 3u);
  const Item& sword = (*items)[0];
  // MAIN_HAND maps to slot 16 and LEGENDARY to quality 5.
  EXPECT_EQ(sword.slotID, 16);
  EXPECT_EQ(sword.quality, 5);
  ASSERT_TRUE(sword.weapon);
  // An attack_speed of 1900 divided by 1000 gives 1.9 seconds.
  EXPECT_DOUBLE_EQ(sword.weapon->secs, 1.9);
  EXPECT_EQ(sword.weapon->extra, "+ 16 - 30 Nature Damage");
  // Three stats arrive, but the one with an empty display is dropped, leaving Agility and Stamina;
  // Stamina carries is_equip_bonus.
  ASSERT_EQ(sword.stats.size(), 2u);
  EXPECT_TRUE(sword.stats[1].equip);
  // The empty enchantment text is dropped.
  EXPECT_EQ(sword.enchants, std::vector<std::string>{"Crusader"});
  EXPECT_EQ(sword.requirements, std::vector<std::string>{"Classes: Shaman"});
  ASSERT_TRUE(sword.set);
  EXPECT_EQ(sword.set->items.size(), 2u);  // pieces keep empty names
  const Item& arrow = (*items)[1];
  // AMMO is slot 0 and the unknown quality SHINY falls back to 1; the hidden subclass is not read,
  // and the empty damage text leaves no weapon.
  EXPECT_EQ(arrow.slotID, 0);
  EXPECT_EQ(arrow.quality, 1);
  EXPECT_EQ(arrow.subclass, "");
  EXPECT_FALSE(arrow.weapon);
  // EARRING is not in the slot table, so it also gets 0, while POOR gives quality 0; null stats
  // and spells lists count as empty.
  EXPECT_EQ((*items)[2].slotID, 0);
  EXPECT_EQ((*items)[2].quality, 0);
}

TEST_F(ProfileClientTest, StatusesAndBadRepliesBecomeErrors) {
  // A redirect to a local address checks that the client reports 302 rather than following
  // Location.
  Scripted redirect = Reply(302, "");
  redirect.headers = {{"Location", "http://127.0.0.1:1/elsewhere"}};
  struct Case {
    const char* name;
    Scripted reply;
    std::string error;
  };
  // Each case expects a fragment of the error text; the HTML 503 body appears cut short, and the 8
  // MiB name pushes the reply past kMaxApiReply.
  const Case cases[] = {
      {"not found", Reply(404, FakeProfileApi::NotFoundBody()), "not found in the Battle.net API"},
      {"rate limit", Reply(429, ""), "Battle.net is rate limiting requests, try again in a minute"},
      {"redirect", redirect, "Battle.net API /profile/wow/character/whitemane/thrall: 302"},
      {"HTML 503", Reply(503, "<html>" + std::string(4000, 'x') + "</html>", "text/html"),
       "Battle.net API /profile/wow/character/whitemane/thrall: 503 <html>" + std::string(294, 'x')},
      {"over 8 MiB", Reply(200, "{\"name\":\"" + std::string(8 << 20, 'n') + "\"}"),
       "reply too large"},
      {"wrong types", Reply(200, R"({"name":"Thrall","level":"42"})"), "level is string"},
      {"not JSON", Reply(200, "<html>"), "Battle.net API /profile/wow/character/whitemane/thrall"},
  };
  for (const Case& c : cases) {
    // Enqueued replies are used up one per request, which the final call after the loop relies on.
    api_.overrides().Enqueue(c.reply);
    auto profile = MakeClient().Character(Context::Background(), "thrall-whitemane");
    ASSERT_FALSE(profile.ok()) << c.name;
    EXPECT_NE(profile.error().Text().find(c.error), std::string::npos)
        << c.name << ": " << profile.error().Text().substr(0, 400);
    // Error texts stay within 400 characters even when the reply body is long.
    EXPECT_LE(profile.error().Text().size(), 400u) << c.name;
  }
  // With the queue drained, the fake serves the normal profile again, so nothing from the cases
  // lingers.
  EXPECT_TRUE(MakeClient().Character(Context::Background(), "thrall-whitemane").ok());
}

TEST_F(ProfileClientTest, UnauthorizedNamesTheRefusedToken) {
  // The fake accepts only "good", so "stale" draws a 401.
  auto profile = MakeClient("stale").Character(Context::Background(), "thrall-whitemane");
  ASSERT_FALSE(profile.ok());
  EXPECT_TRUE(profile.error().Is(kSignInExpired));
  // Exactly one refusal is reported, and it names the stale token.
  EXPECT_EQ(refused_, std::vector<std::string>{"stale"});
}

TEST_F(ProfileClientTest, InvalidSlugsAndIdsNeverReachTheApi) {
  Client client = MakeClient();
  // Empty, uppercase, realm-less, slash-bearing and percent-encoded slugs are all rejected by the
  // slug check before any request is made.
  for (const char* slug : {"", "Thrall-whitemane", "thrall", "a/b-c", "thrall-%2f"}) {
    EXPECT_TRUE(client.Character(Context::Background(), slug).error().Is(kNotFound)) << slug;
  }
  EXPECT_TRUE(client.ItemIconURL(Context::Background(), 0).error().Is(kNotFound));
  EXPECT_TRUE(client.ItemIconURL(Context::Background(), -5).error().Is(kNotFound));
  EXPECT_TRUE(api_.overrides().Requests().empty());
}

TEST_F(ProfileClientTest, AccountCharactersTakeSlugsFromTheirAddresses) {
  // Thrall's href gives his slug, and Jaina's href is not a character path, so it yields none.
  // Rexxar has no href, so his name and surname form the slug, while Bad9 has an empty surname and
  // is dropped. The null characters list is skipped.
  api_.Serve("/profile/user/wow", R"({"wow_accounts": [
    {"characters": [
      {"name": "Thrall", "level": 60,
       "character": {"href": "https://eu.api.blizzard.com/profile/wow/character/whitemane/thrall?namespace=x"},
       "playable_class": {"name": "Shaman"}, "faction": {"type": "HORDE"}},
      {"name": "Jaina", "character": {"href": "https://eu.api.blizzard.com/data/wow/other/1"}},
      {"name": "Rexxar", "surname": "Whitemane"},
      {"name": "Bad9", "surname": ""}]},
    {"characters": null}]})");
  auto characters = MakeClient().AccountCharacters(Context::Background());
  ASSERT_TRUE(characters.ok()) << characters.error().Text();
  // Only Thrall and Rexxar remain, in reply order.
  ASSERT_EQ(characters->size(), 2u);
  EXPECT_EQ((*characters)[0].slug, "thrall-whitemane");
  EXPECT_EQ((*characters)[0].class_, "Shaman");
  EXPECT_EQ((*characters)[1].slug, "rexxar-whitemane");
  EXPECT_EQ(api_.overrides().Requests().back().target,
            "/profile/user/wow?locale=en_US&namespace=profile-classic1x-eu");
}

TEST_F(ProfileClientTest, StatisticsMediaAndIcons) {
  api_.Serve("/profile/wow/character/whitemane/thrall/statistics",
             R"({"health": 3554, "power": 100, "power_type": {"name": "Rage"},
                 "strength": {"base": 44, "effective": 60}, "melee_crit": {"value": 5.5},
                 "main_hand_speed": 2.7})");
  const std::string image = "http://127.0.0.1:1/";
  api_.Serve("/profile/wow/character/whitemane/thrall/character-media",
             R"({"assets": [{"key": "avatar", "value": ")" + image + R"(a.jpg"},
                            {"key": "main", "value": "https://evil.example/m.jpg"}]})");
  api_.Serve("/data/wow/media/item/19019",
             R"({"assets": [{"key": "icon", "value": ")" + image + R"(i.jpg"}]})");
  api_.Serve("/data/wow/media/item/5", R"({"assets": [{"key": "icon", "value": ""}]})");
  Client client = MakeClient();
  auto stats = client.Statistics(Context::Background(), "thrall-whitemane");
  ASSERT_TRUE(stats.ok()) << stats.error().Text();
  // The power type name is upper-cased, and strength uses the effective value 60 rather than the
  // base 44.
  EXPECT_EQ(stats->powerType, "RAGE");
  EXPECT_EQ(stats->str, 60);
  EXPECT_EQ(stats->crit, 5.5);
  auto media = client.CharacterMedia(Context::Background(), "thrall-whitemane");
  ASSERT_TRUE(media.ok());
  EXPECT_EQ(*media, (Media{{"avatar", image + "a.jpg"}}));
  EXPECT_EQ(client.ItemIconURL(Context::Background(), 19019).value_or(""), image + "i.jpg");
  EXPECT_EQ(api_.overrides().Requests().back().target,
            "/data/wow/media/item/19019?locale=en_US&namespace=static-classic1x-eu");
  // Item 5's icon value is empty, so the lookup ends in kNotFound.
  EXPECT_TRUE(client.ItemIconURL(Context::Background(), 5).error().Is(kNotFound));
}

}  // namespace
}  // namespace kv::bnet

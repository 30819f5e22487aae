/*
 * Checks PhoneRefusal on paths a phone must be refused and on near misses that it may reach.
 */
#include "app/phone_access.h"

#include <gtest/gtest.h>

namespace kv::app {
namespace {

TEST(PhoneAccessTest, SecretsSignInsPhoneAccessInstallAndUpdateAreThePCs) {
  // /api/coach/verify and /bnet/callback are caught only by folder rules. /api/apikeys and
  // /api/bnet/sync must pass, because the rules near them match whole paths.
  const std::pair<const char*, bool> cases[] = {
      {"/api/apikey", true},         {"/api/coach/login", true},    {"/api/coach/verify", true},
      {"/api/coach/logout", true},   {"/api/account/keepkeys", true}, {"/api/bnet/login", true},
      {"/api/bnet/logout", true},    {"/bnet/callback", true},      {"/api/install", true},
      {"/api/update", true},         {"/api/phone/forget", true},   {"/api/qr.png", true},
      {"/api/state", false},         {"/api/events", false},        {"/api/settings", false},
      {"/api/refresh", false},       {"/api/chat", false},          {"/api/bnet/sync", false},
      {"/api/apikeys", false},       {"/", false},                  {"/app.js", false},
  };
  for (const auto& [path, refused] : cases) {
    const std::string refusal = PhoneRefusal(path);
    EXPECT_EQ(!refusal.empty(), refused) << path;
    if (refused) {
      // Every refusal, including kPhoneAccessRefusal, ends with the same phrase.
      EXPECT_TRUE(refusal.ends_with("a phone can't")) << path << ": " << refusal;
    }
  }
}

}  // namespace
}  // namespace kv::app

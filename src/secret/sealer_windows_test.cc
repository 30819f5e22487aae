#include <gtest/gtest.h>

#include "secret/sealer.h"

namespace kv::secret {
namespace {

TEST(SealerWindowsTest, SealsForThisWindowsUserByteForByte) {
  const Sealer sealer = Sealer::ForCurrentUser();
  for (const std::string& secret : {std::string("sk-ant-api03-abc"), std::string("ключ 🔑 \xC3\xA9"), std::string("a\0b", 3)}) {
    auto sealed = sealer.Seal(secret);
    ASSERT_TRUE(sealed.ok()) << sealed.error().Text();
    EXPECT_EQ(sealed->rfind("dpapi:", 0), 0u);
    EXPECT_EQ(sealed->find(secret), std::string::npos);
    auto opened = sealer.Open(*sealed);
    ASSERT_TRUE(opened.ok()) << opened.error().Text();
    EXPECT_EQ(*opened, secret);
  }
}

TEST(SealerWindowsTest, OpensEveryStoredFormAndRefusesOthersSeals) {
  const Sealer sealer = Sealer::ForCurrentUser();
  std::string damaged = *sealer.Seal("secret");
  damaged[30] = damaged[30] == 'A' ? 'B' : 'A';
  const std::string other = "the saved API key belongs to another Windows user; enter it again";
  const struct {
    std::string in;
    bool ok;
    std::string out;
  } cases[] = {
      {"", true, ""},
      {"plain:sk-live", true, "sk-live"},
      {"sk-ant-pasted-by-hand", false, "unknown secret format"},
      // A blob protected for someone else, and one damaged on the way.
      {"dpapi:AQAAANCMnd8BFdERjHoAwE/Cl+s=", false, other},
      {damaged, false, other},
      {"dpapi:not base64!", false, "illegal base64 data at input byte 3"},
      // Sealed on Linux with that machine's key file.
      {"seal:3q2+7wAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", false, other},
      {"seal:%%%", false, "illegal base64 data at input byte 0"},
  };
  for (const auto& c : cases) {
    auto r = sealer.Open(c.in);
    ASSERT_EQ(r.ok(), c.ok) << c.in;
    EXPECT_EQ(c.ok ? *r : r.error().Text(), c.out) << c.in;
  }
}

}  // namespace
}  // namespace kv::secret

#include "secret/sealer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace kv::secret {
namespace {

TEST(SealerTest, SealsAndOpensByteForByte) {
  testing::TempDir dir;
  Sealer sealer(dir.Join("keys/seal.key"));
  for (const std::string& secret : std::vector<std::string>{"sk-ant-api03-abc", "ключ 🔑 \xC3\xA9", std::string("a\0b", 3)}) {
    auto a = sealer.Seal(secret);
    auto b = sealer.Seal(secret);
    ASSERT_TRUE(a.ok()) << a.error().Text();
    EXPECT_EQ(a->rfind("seal:", 0), 0u);
    EXPECT_NE(*a, *b);  // a fresh nonce each time
    EXPECT_EQ(*sealer.Open(*a), secret);
    EXPECT_EQ(*sealer.Open(*b), secret);
    EXPECT_EQ(a->find(secret), std::string::npos);
  }
  struct stat st {};
  ASSERT_EQ(stat(dir.Join("keys/seal.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
}

TEST(SealerTest, OpensEveryStoredForm) {
  testing::TempDir dir;
  Sealer mine(dir.Join("mine.key"));
  Sealer theirs(dir.Join("theirs.key"));
  const std::string sealed_by_them = *theirs.Seal("their key");
  const std::string other = "the saved API key belongs to another Windows user; enter it again";
  const struct {
    std::string in;
    bool ok;
    std::string out;
  } cases[] = {
      {"", true, ""},
      {"plain:", true, ""},
      {"plain:sk-live", true, "sk-live"},
      {"sk-ant-pasted-by-hand", false, "unknown secret format"},
      {"dpapi:AQAAANCMnd8BFdERjHoAwE/Cl+s=", false, other},
      {"dpapi:not base64!", false, "illegal base64 data at input byte 3"},
      {sealed_by_them, false, other},
      {"seal:" + std::string("AAAA"), false, other},  // too short to be a seal
      {"seal:%%%", false, "illegal base64 data at input byte 0"},
  };
  for (const auto& c : cases) {
    auto r = mine.Open(c.in);
    ASSERT_EQ(r.ok(), c.ok) << c.in;
    EXPECT_EQ(c.ok ? *r : r.error().Text(), c.out) << c.in;
  }
  // A flipped byte does not open.
  std::string damaged = *mine.Seal("secret");
  damaged[10] = damaged[10] == 'A' ? 'B' : 'A';
  EXPECT_EQ(mine.Open(damaged).error().Text(), other);
}

}  // namespace
}  // namespace kv::secret

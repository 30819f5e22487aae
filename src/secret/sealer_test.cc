#include "secret/sealer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/scoped_env.h"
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

TEST(SealerTest, TheCurrentUsersKeyIsFoundWhenFirstNeeded) {
  testing::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0751), 0);
  const mode_t old_umask = ::umask(022);
  // Made with the sealer while no user folder is known: nothing is looked up yet.
  Sealer sealer = [] {
    testing::ScopedEnv no_home("HOME", nullptr);
    testing::ScopedEnv no_data("XDG_DATA_HOME", nullptr);
    Sealer made = Sealer::ForCurrentUser();
    // Forms that need no key still open; sealing says what is missing.
    EXPECT_EQ(*made.Open("plain:sk-x"), "sk-x");
    EXPECT_EQ(*made.Open(""), "");
    const std::string missing = "neither $XDG_DATA_HOME nor $HOME are defined";
    EXPECT_EQ(made.Seal("sk-x").error().Text(), missing);
    EXPECT_EQ(made.Open("seal:" + std::string(64, 'A')).error().Text(), missing);
    return made;
  }();
  testing::ScopedEnv data("XDG_DATA_HOME", dir.path().c_str());
  auto sealed = sealer.Seal("sk-x");
  ::umask(old_umask);
  ASSERT_TRUE(sealed.ok()) << sealed.error().Text();
  EXPECT_EQ(*sealer.Open(*sealed), "sk-x");
  struct stat st {};
  ASSERT_EQ(stat(dir.Join("korvel-companion/seal.key").c_str(), &st), 0);
  ASSERT_EQ(stat(dir.Join("korvel-companion").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // The user data folder that was there keeps its mode.
  ASSERT_EQ(stat(dir.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
}

TEST(SealerTest, AnExistingKeyFolderKeepsItsMode) {
  testing::TempDir dir;
  ASSERT_EQ(::mkdir(dir.Join("keys").c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir.Join("keys").c_str(), 0755), 0);
  ASSERT_TRUE(Sealer(dir.Join("keys/seal.key")).Seal("x").ok());
  struct stat st {};
  ASSERT_EQ(stat(dir.Join("keys").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

}  // namespace
}  // namespace kv::secret

#include "contribute/scrubber.h"

#include <gtest/gtest.h>

namespace kv::contribute {
namespace {

TEST(ScrubberTest, ReplacesPersonalDetailsInEveryForm) {
  ScrubInput input;
  input.home = "C:\\Users\\Ann";
  input.game_folder = "D:\\Games\\World of Warcraft";
  input.user = "annb";
  input.names = {"Thrall", "Twisting Nether", "AC", "ANN1234", "\xC3\x86rin"};
  input.secrets = {"sk-ant-api03-abcdefghijklmnop", "dashboard-token-123456"};
  const Scrubber scrub(input);
  const struct {
    const char* text;
    const char* want;
  } kCases[] = {
      {"C:\\Users\\Ann\\Games and C:/Users/Ann/x", "~\\Games and ~/x"},
      {"c:\\users\\ann\\Games", "~\\Games"},
      {"{\"path\":\"C:\\\\Users\\\\Ann\\\\x\"}", "{\"path\":\"~\\\\x\"}"},
      {"D:\\Games\\World of Warcraft\\_classic_era_", "<game>\\_classic_era_"},
      {"thrall on twisting-nether and TWISTING NETHER", "<character> on <character> and <character>"},
      {"account ann1234, realm AC", "account <character>, realm AC"},
      {"logged in as annb", "logged in as <user>"},
      {"\xC3\xA6RIN was here", "<character> was here"},
      {"write to ann@example.com", "write to <email>"},
      {"key sk-ant-api03-abcdefghijklmnop failed", "key <secret> failed"},
      {"key sk-proj-ZZZZZZZZZZZZZZZZZZZZZZ failed", "key <secret> failed"},
      {"Authorization: Bearer abc.def-ghi_jkl", "Authorization: <secret>"},
      {"?t=dashboard-token-123456", "?t=<secret>"},
      {"nothing to see", "nothing to see"},
  };
  for (const auto& c : kCases) EXPECT_EQ(scrub(c.text), c.want) << c.text;
}

TEST(ScrubberTest, WorksWithoutAHomeFolderOrAnything) {
  const Scrubber scrub(ScrubInput{});
  EXPECT_EQ(scrub("C:\\Users\\Ann"), "C:\\Users\\Ann");
  EXPECT_EQ(scrub("mail ann@example.com"), "mail <email>");
}

}  // namespace
}  // namespace kv::contribute

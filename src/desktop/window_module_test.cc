/*
 * Writes small files that hold the version text in several forms and checks what ModuleVersion
 * reads and what ModuleRefusal says against version 1.2.3. When the build names its module, it
 * also checks that module's version.
 */
#include "desktop/window_module.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kv::desktop {
namespace {

using namespace std::string_literals;

TEST(WindowModuleTest, OnlyAModuleOfTheProgramsVersionIsLoaded) {
  testing::TempDir dir;
  struct Case {
    std::string name, bytes, version, refusal;
  };
  // "\x7f" is closed before "ELF" so that E is not read as another hex digit, and the s suffix
  // keeps the embedded NULs.
  const Case cases[] = {
      {"same version", "\x7f" "ELF\0\0korvel-companion-window version 1.2.3\0rest"s, "1.2.3", ""},
      {"left behind by an update", "\x7f" "ELF\0korvel-companion-window version 1.2.2\0"s, "1.2.2",
       " is version 1.2.2, not the program's 1.2.3"},
      {"no version inside", "\x7f" "ELF\0\0\0"s, "", " is of an unknown version, not the program's 1.2.3"},
      {"unended text", "korvel-companion-window version 1.2.3"s, "",
       " is of an unknown version, not the program's 1.2.3"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.Write("korvel-companion-window.so", c.bytes);
    EXPECT_EQ(ModuleVersion(path), c.version) << c.name;
    EXPECT_EQ(ModuleRefusal(path, "1.2.3"), c.refusal.empty() ? "" : path + c.refusal) << c.name;
  }
  // A file that cannot be read yields no version.
  EXPECT_EQ(ModuleVersion(dir.Join("missing.so")), "");
}

#ifdef KV_WINDOW_MODULE
TEST(WindowModuleTest, TheBuiltModuleCarriesTheProgramsVersion) {
  EXPECT_EQ(ModuleVersion(KV_WINDOW_MODULE), KV_VERSION);
}
#endif

}  // namespace
}  // namespace kv::desktop

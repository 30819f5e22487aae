/*
 * Tests the Linux replacement in a temporary folder. A staged version must replace the program
 * with mode 0755 and leave the previous version as ".old". A rollback must restore it. Failures
 * must leave the program and no staging file. Cleanup must remove only ".old" and
 * ".korvel-update-" files. CheckMachine must reject any header not for this computer.
 */
#include "update/program_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "base/atomic_file.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "update/test_program_file.h"

namespace kv::update {
namespace {

namespace fs = std::filesystem;
using kv::testing::TempDir;

using testing::Stage;

std::string Read(const std::string& path) { return testing::ReadOrWhy(path); }
std::vector<std::string> Names(const std::string& folder) { return testing::FolderNames(folder); }

TEST(ProgramFileTest, ReplaceKeepsThePreviousVersionAsOld) {
  TempDir dir;
  // Writes the program inside a "bin" subfolder, so folder listings see only the files these calls
  // create.
  const std::string program = dir.Write("bin/korvel-companion", "version one");
  {
    // The inner block destroys `staged` before the listing below, showing that a released staging
    // file is not unlinked.
    auto staged = Stage(program, "version two");
    EXPECT_TRUE(fs::path(staged.path()).filename().string().starts_with(".korvel-update-"));
    ASSERT_TRUE(Replace(program, staged).ok());
  }
  EXPECT_EQ(Read(program), "version two");
  EXPECT_EQ(Read(program + ".old"), "version one");
  // 0755 can only come from Finish's fchmod; mkostemp creates the file 0600.
  EXPECT_EQ(fs::status(program).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(Names(dir.Join("bin")), (std::vector<std::string>{"korvel-companion", "korvel-companion.old"}));

  auto third = Stage(program, "version three");
  ASSERT_TRUE(Replace(program, third).ok());
  EXPECT_EQ(Read(program), "version three");
  EXPECT_EQ(Read(program + ".old"), "version two");

  // The rollback links ".old" back under the program's name, so both names then show "version
  // two".
  ASSERT_TRUE(RollBack(program).ok());
  EXPECT_EQ(Read(program), "version two");
  EXPECT_EQ(Read(program + ".old"), "version two");
  EXPECT_EQ(Names(dir.Join("bin")), (std::vector<std::string>{"korvel-companion", "korvel-companion.old"}));
}

TEST(ProgramFileTest, FailuresLeaveTheProgramAndNoStagingFile) {
  TempDir dir;
  fs::create_directories(dir.Join("bin"));
  const std::string missing = dir.Join("bin") + "/korvel-companion";
  {
    auto staged = Stage(missing, "new");
    // No program exists, so the hard link to ".old" fails before anything is renamed.
    auto replaced = Replace(missing, staged);
    ASSERT_FALSE(replaced.ok());
    EXPECT_TRUE(replaced.error().Text().starts_with("can't move the old version aside: ")) << replaced.error().Text();
  }
  // The staging file went with its object at the end of the block, so the folder is empty.
  EXPECT_TRUE(Names(dir.Join("bin")).empty());

  auto nowhere = StagedFile::Create(dir.path() + "/no-such-folder/korvel-companion");
  ASSERT_FALSE(nowhere.ok());
  EXPECT_TRUE(nowhere.error().Text().starts_with("can't write next to the program (" + dir.path() +
                                                 "/no-such-folder): "))
      << nowhere.error().Text();

  // Without ".old" the link in CopyByLink fails and the program keeps its content.
  auto no_old = RollBack(dir.Write("solo/korvel-companion", "only"));
  EXPECT_FALSE(no_old.ok());
  EXPECT_EQ(Read(dir.Join("solo/korvel-companion")), "only");
}

TEST(ProgramFileTest, ReadOnlyFolderRefusesTheStagingFile) {
  // root ignores the folder's write permission, so the refusal could not happen.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempDir dir;
  const std::string program = dir.Write("ro/korvel-companion", "old");
  ::chmod(dir.Join("ro").c_str(), 0555);
  auto staged = StagedFile::Create(program);
  ::chmod(dir.Join("ro").c_str(), 0755);
  ASSERT_FALSE(staged.ok());
  EXPECT_TRUE(staged.error().Text().starts_with("can't write next to the program (")) << staged.error().Text();
}

TEST(ProgramFileTest, CleanupRemovesOldAndStagingFilesOnly) {
  TempDir dir;
  const std::string program = dir.Write("bin/korvel-companion", "current");
  dir.Write("bin/korvel-companion.old", "previous");
  dir.Write("bin/.korvel-update-abc123", "half");
  // The bare prefix with an empty suffix still starts with kStagingPrefix, so it is removed;
  // "korvel-update-notes" lacks the leading dot and stays.
  dir.Write("bin/.korvel-update-", "empty suffix");
  dir.Write("bin/korvel-update-notes", "keep");
  dir.Write("bin/settings.json", "keep");
  { auto abandoned = Stage(program, "dropped"); }  // removed with its object
  Cleanup(program);
  EXPECT_EQ(Names(dir.Join("bin")),
            (std::vector<std::string>{"korvel-companion", "korvel-update-notes", "settings.json"}));
  // ListFolder fails for the missing folder, and Cleanup returns without an error.
  Cleanup(dir.Join("gone") + "/korvel-companion");  // no folder: nothing to do, no failure
}

TEST(ProgramFileTest, CheckProgramAcceptsOnlyThisComputersExecutables) {
  TempDir dir;
  const std::string self = Read(KV_UPDATE_TEST_PROGRAM);
  ASSERT_GT(self.size(), 64u);
  // The test program reports the version set in KV_TEST_REPORTED_VERSION, so "1.3.0" must match.
  kv::testing::ScopedEnv reported("KV_TEST_REPORTED_VERSION", "1.3.0");
  const std::string program = dir.Write("program", self);
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  EXPECT_TRUE(CheckProgram(program, "1.3.0").ok());

  // Keeps the first 64 bytes of the real program, enough for the 20-byte header, and changes one
  // byte.
  auto patched = [&](size_t at, char value) {
    std::string bytes = self.substr(0, 64);
    bytes[at] = value;
    return bytes;
  };
  struct Case {
    std::string name, bytes;
  };
  const Case cases[] = {
      {"shell script", "#!/bin/sh\necho 9.9.9\n"},
      {"empty", ""},
      {"truncated header", self.substr(0, 18)},
      {"32-bit", patched(4, 1)},
      {"big-endian", patched(5, 2)},
      {"object file", patched(16, 1)},
      {"other processor", patched(18, 40)},  // EM_ARM
      {"PE", "MZ" + std::string(100, '\0')},
  };
  for (const auto& c : cases) {
    auto checked = CheckProgram(dir.Write("candidate", c.bytes), "1.3.0");
    ASSERT_FALSE(checked.ok()) << c.name;
    EXPECT_EQ(checked.error().Text(), "the update is not a program for this computer") << c.name;
  }
}

}  // namespace
}  // namespace kv::update

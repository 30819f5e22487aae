/*
 * Tests the Windows replacement with a copy of the test program in a folder whose name is not
 * ASCII. The running program cannot be overwritten or deleted, so these tests check that Replace
 * and RollBack rename around it. They also check that files still held by a running copy stay
 * until Cleanup can remove them later. CheckMachine must reject any file whose DOS or PE header is
 * missing, cut short or for another machine number.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/atomic_file.h"
#include "base/folder_listing.h"
#include "platform/child_program.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "update/program_file.h"

namespace kv::update {
namespace {

using namespace std::chrono_literals;
using kv::testing::ScopedEnv;
using kv::testing::TempDir;

// On failure it returns the error text in angle brackets, so a missing file can be compared as a
// string, as after the rollback.
std::string Read(const std::string& path) {
  auto text = ReadWholeFile(path);
  return text ? *text : "<" + text.error().Text() + ">";
}

// The names are sorted so that comparisons do not depend on listing order.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  if (auto entries = ListFolder(folder)) {
    for (const auto& entry : *entries) names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

StagedFile Stage(const std::string& program, std::string_view bytes) {
  auto staged = StagedFile::Create(program);
  EXPECT_TRUE(staged.ok()) << staged.error().Text();
  EXPECT_TRUE(staged->Write(bytes).ok());
  EXPECT_TRUE(staged->Finish().ok());
  return std::move(*staged);
}

// A copy of the test program in a folder with a non-ASCII name, as an
// install below a user's profile would be. (Windows starts no program from
// a path past 260 characters, so the folder is not deep.)
class ProgramFileWindowsTest : public ::testing::Test {
 protected:
  ProgramFileWindowsTest()
      : test_program_(*ReadWholeFile(KV_UPDATE_TEST_PROGRAM)),
        folder_(dir_.path() + "/Prögramme/Wayloom Companion"),
        program_(Write(folder_ + "/korvel-companion.exe", test_program_)) {}

  static std::string Write(const std::string& path, const std::string& bytes) {
    EXPECT_TRUE(WriteFileAtomic(path, bytes).ok()) << path;
    return path;
  }

  // Starts the program at `path`, which keeps running until killed.
  static platform::ChildProgram Run(const std::string& path) {
    // With "-wait" the copy keeps running, so it holds its file open for the rest of the test.
    auto child = platform::ChildProgram::Start({path, "-wait"});
    EXPECT_TRUE(child.ok()) << child.error().Text();
    return std::move(*child);
  }

  TempDir dir_;
  const std::string test_program_;
  const std::string folder_;
  const std::string program_;
};

TEST_F(ProgramFileWindowsTest, ARunningProgramIsReplacedAndRolledBack) {
  auto running = Run(program_);
  auto staged = Stage(program_, "version two");
  // The running file cannot be overwritten, so Replace must rename it to ".old".
  ASSERT_TRUE(Replace(program_, staged).ok());
  EXPECT_EQ(Read(program_), "version two");
  EXPECT_EQ(Read(program_ + ".old"), test_program_);
  // Wait(0ms) with no value means the copy that was moved aside is still running.
  EXPECT_FALSE(running.Wait(0ms).has_value()) << "the running copy goes on";

  // A second update while the copy that runs from ".old" is still there.
  auto third = Stage(program_, "version three");
  // ".old" is still held by the running copy, so Clear renames it to a staging name instead of
  // deleting it.
  ASSERT_TRUE(Replace(program_, third).ok());
  EXPECT_EQ(Read(program_), "version three");
  EXPECT_EQ(Read(program_ + ".old"), "version two");

  // The program exists, so PutInPlace moves "version three" to a staging name and moves ".old"
  // back, leaving no ".old".
  ASSERT_TRUE(RollBack(program_).ok());
  EXPECT_EQ(Read(program_), "version two");
  EXPECT_EQ(Read(program_ + ".old"), "<open " + program_ + ".old: no such file or directory>");

  // What the running copy still holds stays for the next start.
  Cleanup(program_);
  // Only the renamed file that the running copy holds should remain among the staging files.
  for (const auto& name : Names(folder_)) {
    EXPECT_TRUE(name == "korvel-companion.exe" || name.starts_with(".korvel-update-")) << name;
  }
  running.Kill();
  // Up to 100 tries 20 ms apart (about 2 seconds) while Windows releases the killed process's
  // file.
  for (int i = 0; i < 100 && Names(folder_).size() > 1; ++i) {
    std::this_thread::sleep_for(20ms);
    Cleanup(program_);
  }
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"korvel-companion.exe"});
}

TEST_F(ProgramFileWindowsTest, RollBackStartsTheOldVersionAgainAfterAFailedStart) {
  auto staged = Stage(program_, test_program_ + "but broken");
  ASSERT_TRUE(Replace(program_, staged).ok());
  // The hung new version holds the program file, so RollBack has to move it aside rather than
  // delete it.
  auto failed = Run(program_);  // the new version, hung
  ASSERT_TRUE(RollBack(program_).ok());
  failed.Kill();
  EXPECT_EQ(Read(program_), test_program_);
  auto again = Run(program_);
  // Still running after 200 ms shows that the restored version starts.
  EXPECT_FALSE(again.Wait(200ms).has_value());
  again.Kill();
}

TEST_F(ProgramFileWindowsTest, OnlyAProgramForThisComputerPasses) {
  EXPECT_TRUE(CheckMachine(program_).ok());
  {
    ScopedEnv version("KV_TEST_REPORTED_VERSION", "v1.3.0");
    EXPECT_TRUE(CheckProgram(program_, "1.3.0").ok());
    auto other = CheckProgram(program_, "1.4.0");
    ASSERT_FALSE(other.ok());
    EXPECT_EQ(other.error().Text(), "the update says it is version \"v1.3.0\", not 1.4.0: not installed");
  }
  std::string arm64 = test_program_;
  // Reads only the low two bytes of the PE offset at 0x3C, which here hold the whole offset.
  const size_t pe_at = static_cast<unsigned char>(arm64[0x3C]) | static_cast<unsigned char>(arm64[0x3D]) << 8;
  // Writes 0xAA64, the ARM64 machine number, little-endian into the field after "PE\0\0".
  arm64[pe_at + 4] = '\x64';
  arm64[pe_at + 5] = '\xAA';
  std::string bad_offset = test_program_;
  // A top byte of 0x7f puts the PE header at 0x7F000000 or beyond, past the file's end, so ReadAt
  // fails.
  bad_offset[0x3F] = '\x7f';
  const struct {
    const char* name;
    std::string bytes;
  } refused[] = {
      {"a Linux program", std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(200, '\0')},
      {"cut short", test_program_.substr(0, 0x3C + 2)},
      {"cut before its PE header", test_program_.substr(0, pe_at + 2)},
      {"for another processor", arm64},
      {"a PE header past the end", bad_offset},
      {"empty", ""},
  };
  for (const auto& c : refused) {
    const std::string path = Write(dir_.path() + "/refused/" + c.name + ".exe", c.bytes);
    auto checked = CheckProgram(path, "1.3.0");
    ASSERT_FALSE(checked.ok()) << c.name;
    EXPECT_EQ(checked.error().Text(), "the update is not a program for this computer") << c.name;
  }
}

TEST_F(ProgramFileWindowsTest, StagingFilesAreUniqueAndGoUnlessPutInPlace) {
  {
    auto first = StagedFile::Create(program_);
    auto second = StagedFile::Create(program_);
    ASSERT_TRUE(first.ok() && second.ok());
    // Each Create picks a fresh random name and retries on a clash.
    EXPECT_NE(first->path(), second->path());
    EXPECT_TRUE(first->Write("part of a download").ok());
  }
  // Both unfinished files, one holding data, were deleted with their objects.
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"korvel-companion.exe"});
  auto nowhere = StagedFile::Create(dir_.path() + "/no-such-folder/korvel-companion.exe");
  ASSERT_FALSE(nowhere.ok());
  EXPECT_TRUE(nowhere.error().Text().starts_with("can't write next to the program (")) << nowhere.error().Text();
}

}  // namespace
}  // namespace kv::update

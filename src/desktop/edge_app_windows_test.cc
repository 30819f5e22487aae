/*
 * Tests FindEdge against registry keys and Program Files folders that each case sets up itself,
 * and tests EdgeAppCommandLine by splitting its output with CommandLineToArgvW and comparing
 * argument by argument. FindEdgeTest points both Program Files variables at folders in a temporary
 * directory and deletes the three App Paths keys afterwards; if any of those keys already exists,
 * it skips instead. CentreOnScreen is checked against the real work area of the machine.
 */
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "base/wide_text.h"
#include "desktop/edge_app.h"
#include "support/temp_dir.h"

namespace kv::desktop {
namespace {

// These are the same three keys that FindEdge reads, given as wide strings for direct registry
// calls.
const wchar_t kUserKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";
const wchar_t kMachineKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";
const wchar_t kMachineKey32[] = L"Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";

struct Place {
  HKEY hive;
  const wchar_t* key;
};
const Place kPlaces[] = {{HKEY_CURRENT_USER, kUserKey},
                         {HKEY_LOCAL_MACHINE, kMachineKey},
                         {HKEY_LOCAL_MACHINE, kMachineKey32}};

// An unset variable gives an empty string, because n is then zero; TearDown reads that as nothing
// to restore.
std::wstring Env(const wchar_t* name) {
  wchar_t value[MAX_PATH + 1];
  const DWORD n = ::GetEnvironmentVariableW(name, value, MAX_PATH + 1);
  return {value, n};
}

// Edge's registry keys and Program Files folders as each case sets them;
// the machine's own are put back afterwards. A machine with Edge installed
// is left alone.
class FindEdgeTest : public ::testing::Test {
 protected:
  // Skipping when any key opens keeps TearDown's deletion from removing a real installation's
  // keys.
  void SetUp() override {
    for (const auto& place : kPlaces) {
      HKEY key;
      if (::RegOpenKeyExW(place.hive, place.key, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        ::RegCloseKey(key);
        GTEST_SKIP() << "Edge is registered on this machine";
      }
    }
    // The machine's values are saved before both variables are pointed at the temporary x86 and
    // x64 folders.
    saved_x86_ = Env(L"ProgramFiles(x86)");
    saved_ = Env(L"ProgramFiles");
    ::SetEnvironmentVariableW(L"ProgramFiles(x86)", Widen(dir_.path() + "\\x86")->c_str());
    ::SetEnvironmentVariableW(L"ProgramFiles", Widen(dir_.path() + "\\x64")->c_str());
  }
  void TearDown() override {
    // Every key is deleted, including those a case never created; SetUp has already checked that
    // none existed before.
    for (const auto& place : kPlaces) ::RegDeleteTreeW(place.hive, place.key);
    if (!saved_x86_.empty()) ::SetEnvironmentVariableW(L"ProgramFiles(x86)", saved_x86_.c_str());
    if (!saved_.empty()) ::SetEnvironmentVariableW(L"ProgramFiles", saved_.c_str());
  }
  void Register(const Place& place, const std::string& path) {
    HKEY key;
    // The path becomes the key's default value, since the value name is null, and its byte size
    // includes the terminating null.
    ASSERT_EQ(::RegCreateKeyExW(place.hive, place.key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring value = *Widen(path);
    ::RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
  }
  // An msedge.exe below `folder` (a Program Files folder when `below_program_files`).
  std::string Edge(const std::string& folder, bool below_program_files = false) {
    // Outside Program Files, the file goes under a folder name with a space and non-ASCII letters,
    // so every lookup must keep the name intact; the file holds only the two bytes "MZ".
    const std::string relative =
        folder + (below_program_files ? "\\Microsoft\\Edge\\Application\\msedge.exe" : "\\Edge Ünï\\msedge.exe");
    const std::string path = dir_.path() + "\\" + relative;
    EXPECT_TRUE(WriteFileAtomic(path, "MZ").ok());
    return path;
  }

  testing::TempDir dir_;
  std::wstring saved_x86_, saved_;
};

TEST_F(FindEdgeTest, NothingWithoutEdge) { EXPECT_EQ(FindEdge(), std::nullopt); }

// With Edge only in the x64 folder it is found there; once the x86 folder has one too, the x86
// copy wins.
TEST_F(FindEdgeTest, ProgramFoldersX86First) {
  const std::string x64 = Edge("x64", true);
  EXPECT_EQ(FindEdge(), x64);
  const std::string x86 = Edge("x86", true);
  EXPECT_EQ(FindEdge(), x86);
}

// Each key added takes over from the one before: the 32-bit machine key over the folders, then the
// machine key, then the user's key.
TEST_F(FindEdgeTest, TheRegistryBeforeTheFolders) {
  Edge("x86", true);
  const std::string machine32 = Edge("machine32");
  Register(kPlaces[2], "\"" + machine32 + "\"");  // App Paths values may be quoted
  EXPECT_EQ(FindEdge(), machine32);
  const std::string machine = Edge("machine");
  Register(kPlaces[1], machine);
  EXPECT_EQ(FindEdge(), machine);
  const std::string user = Edge("user");
  Register(kPlaces[0], user);
  EXPECT_EQ(FindEdge(), user);
}

// The user's key names a file that is missing, so the search moves on to the machine key.
TEST_F(FindEdgeTest, AKeyNamingAMissingFileIsPassedOver) {
  const std::string machine = Edge("machine");
  Register(kPlaces[0], dir_.path() + "\\gone\\msedge.exe");
  Register(kPlaces[1], machine);
  EXPECT_EQ(FindEdge(), machine);
}

// What Edge's own command-line parser (CommandLineToArgvW's rules) makes of it.
std::vector<std::string> Split(const std::wstring& line) {
  int count = 0;
  // CommandLineToArgvW returns argv as a single allocation, which is freed with LocalFree.
  wchar_t** argv = ::CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Narrow(argv[i]));
  ::LocalFree(argv);
  return arguments;
}

// The first case has a data folder with slashes, blanks and umlauts, which must come back with
// backslashes. The second has a quote inside the address and a //server share that must come back
// as \\server\share, and it has no position because x and y stay -1.
TEST(EdgeAppCommandLineTest, EdgeGetsEachArgumentWhole) {
  const struct {
    std::string name;
    EdgeAppLaunch launch;
    std::vector<std::string> want;
  } cases[] = {
      {"a user folder with blanks and accents",
       {.edge = "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe",
        .start_url = "http://127.0.0.1:47317/?t=0123abcd",
        .data_folder = "C:/Users/Jörg Müller/AppData/Roaming/Korvel Companion/window",
        .x = 320,
        .y = 100},
       {"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe", "--app=http://127.0.0.1:47317/?t=0123abcd",
        "--user-data-dir=C:\\Users\\Jörg Müller\\AppData\\Roaming\\Korvel Companion\\window", "--no-first-run",
        "--no-default-browser-check", "--disable-sync", "--window-size=1280,880", "--window-position=320,100"}},
      {"an address with a blank and a quote, a network folder, no position",
       {.edge = "C:\\Edge\\msedge.exe",
        .start_url = "http://127.0.0.1:1/?t=a b\"c",
        .data_folder = "//server/share/Korvel Companion/window",
        .width = 900,
        .height = 600},
       {"C:\\Edge\\msedge.exe", "--app=http://127.0.0.1:1/?t=a b\"c",
        "--user-data-dir=\\\\server\\share\\Korvel Companion\\window", "--no-first-run", "--no-default-browser-check",
        "--disable-sync", "--window-size=900,600"}},
  };
  for (const auto& c : cases) {
    const auto line = EdgeAppCommandLine(c.launch);
    ASSERT_TRUE(line.ok()) << c.name << ": " << line.error().Text();
    EXPECT_EQ(Split(*line), c.want) << c.name;
  }
}

TEST(EdgeAppCommandLineTest, TextThatIsNotUtf8IsRefused) {
  // The lone 0xFF byte in the address cannot be widened, so the whole call fails.
  EXPECT_FALSE(EdgeAppCommandLine({.edge = "C:\\msedge.exe", .start_url = "http://x/\xff", .data_folder = "C:/w"}).ok());
}

TEST(EdgeAppCommandLineTest, CentredWithinTheWorkArea) {
  RECT work{};
  ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EdgeAppLaunch launch;
  CentreOnScreen(launch);
  EXPECT_LE(launch.width, 1280);
  EXPECT_GE(launch.x, work.left);
  EXPECT_GE(launch.y, work.top);
  EXPECT_LE(launch.x + launch.width, work.right);
  EXPECT_LE(launch.y + launch.height, work.bottom);
  // The left and right margins may differ by one pixel, because the centring uses integer
  // division.
  EXPECT_NEAR(launch.x - work.left, work.right - launch.x - launch.width, 1);
}

}  // namespace
}  // namespace kv::desktop

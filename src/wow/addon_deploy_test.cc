#include "wow/addon_deploy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/atomic_file.h"
#include "support/temp_dir.h"
#include "wow/addon_folder_lock.h"
#include "wow/toc_version.h"

namespace kv::wow {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kFlavorName[] = "_classic_era_";
constexpr char kNewToc[] = "## Interface: 16001, 120105\n## Title: Wayloom\n## Version: 2.0.0\n";
constexpr char kNewInbox[] = "local _, ns = ...\nns.companionInbox = nil\n";

std::string Slurp(const std::string& path) {
  auto bytes = ReadWholeFile(path);
  return bytes.ok() ? *bytes : "<missing: " + bytes.error().Text() + ">";
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Names of the entries of `dir`, sorted.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every file below `dir` with its bytes, by path relative to `dir`.
std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file()) {
      files[fs::relative(it->path(), dir).generic_string()] = Slurp(it->path().string());
    }
  }
  return files;
}

void SetModTime(const std::string& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A tree over a folder on disk that also lists `extra` paths, which a folder
// never yields; each of them reads as "escaped".
class FolderTreeWithPaths : public FileTree {
 public:
  FolderTreeWithPaths(const std::string& root, std::vector<std::string> extra)
      : folder_(FolderTree(root)), extra_(std::move(extra)) {}

  Result<std::string> ReadFile(std::string_view path) const override {
    if (std::find(extra_.begin(), extra_.end(), path) != extra_.end())
      return std::string("escaped");
    return folder_->ReadFile(path);
  }
  std::vector<std::string> Files() const override {
    std::vector<std::string> files = folder_->Files();
    files.insert(files.end(), extra_.begin(), extra_.end());
    std::sort(files.begin(), files.end());
    return files;
  }

 private:
  std::shared_ptr<const FileTree> folder_;
  std::vector<std::string> extra_;
};

// Drops the capabilities that let root write into any folder and act on
// files it does not own, so that permissions hold in a root test container.
// Only for a child process: capabilities dropped are gone for good.
bool DropRootOverrides() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    data[cap / 32].effective &= ~(1u << (cap % 32));
  }
  return syscall(SYS_capset, &header, data) == 0;
}

class AddonDeployTest : public ::testing::Test {
 protected:
  AddonDeployTest() {
    flavor_ = Flavor{kFlavorName, dir_.path() + "/WoW/" + kFlavorName, ""};
    fs::create_directories(flavor_.dir + "/WTF");
  }

  // The carried tree: a folder of files written from `files`.
  std::shared_ptr<const FileTree> Tree(const std::map<std::string, std::string>& files) {
    const std::string root = dir_.path() + "/tree" + std::to_string(trees_++);
    fs::create_directories(root);
    for (const auto& [path, data] : files) {
      dir_.Write(root.substr(dir_.path().size() + 1) + "/" + path, data);
    }
    return FolderTree(root);
  }
  std::shared_ptr<const FileTree> CarriedTree() {
    return Tree({{"Wayloom.toc", kNewToc},
                 {"Companion/Inbox.lua", kNewInbox},
                 {"src/Core/Init.lua", "-- init\n"},
                 {"README.md", "# Wayloom\n"}});
  }

  // A file below the flavour folder.
  std::string In(const std::string& relative) const { return flavor_.dir + "/" + relative; }
  std::string Put(const std::string& relative, const std::string& data) const {
    return dir_.Write(In(relative).substr(dir_.path().size() + 1), data);
  }
  std::string AddOns() const { return In("Interface/AddOns"); }
  // An installed addon of version 1.0 with advice, and the temporary file
  // of an advice write that never finished.
  void OldAddon() {
    Put("Interface/AddOns/Wayloom/Wayloom.toc", "## Version: 1.0\n");
    Put("Interface/AddOns/Wayloom/Companion/.tmp-Inbox.lua-77", "-- half\n");
    Put("Interface/AddOns/Wayloom/Companion/Inbox.lua", "-- advice for Thrall\n");
  }
  // What an interrupted install or a failed one must never leave behind.
  void ExpectNoLeftovers() {
    for (const auto& name : Entries(AddOns())) {
      EXPECT_FALSE(name.starts_with(".korvel-install-")) << name;
      EXPECT_NE(name, "Wayloom.old");
    }
  }

  testing::TempDir dir_;
  Flavor flavor_;
  int trees_ = 0;
};

TEST_F(AddonDeployTest, FreshInstall) {
  const mode_t old_umask = ::umask(022);
  auto tree = CarriedTree();
  ASSERT_TRUE(InstallAddon(flavor_, tree.get()).ok());
  ::umask(old_umask);

  const std::string addon = In("Interface/AddOns/Wayloom");
  EXPECT_EQ(Files(addon), (std::map<std::string, std::string>{{"Wayloom.toc", kNewToc},
                                                              {"Companion/Inbox.lua", kNewInbox},
                                                              {"src/Core/Init.lua", "-- init\n"},
                                                              {"README.md", "# Wayloom\n"}}));
  EXPECT_EQ(Entries(AddOns()), std::vector<std::string>{"Wayloom"});
  EXPECT_EQ(TocVersion(In(std::string(kAddonManifest))), "2.0.0");
  EXPECT_EQ(flavor_.InboxPath(), addon + "/Companion/Inbox.lua");
  // Folders 0755, files 0644.
  for (const std::string& path :
       {In("Interface"), AddOns(), addon, addon + "/Companion", addon + "/src/Core"}) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 07777, 0755u) << path;
  }
  for (const std::string& path :
       {addon + "/Wayloom.toc", addon + "/Companion/Inbox.lua", addon + "/src/Core/Init.lua"}) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 07777, 0644u) << path;
  }
}

TEST_F(AddonDeployTest, UpdateKeepsTheInboxAndDropsOldFiles) {
  OldAddon();
  // A backup left by an interrupted install, and another addon beside ours.
  Put("Interface/AddOns/Wayloom.old/Wayloom.toc", "## Version: 0.5\n");
  Put("Interface/AddOns/Other/Other.toc", "## Version: 7\n");
  auto tree = CarriedTree();
  ASSERT_TRUE(InstallAddon(flavor_, tree.get()).ok());

  EXPECT_EQ(Files(In("Interface/AddOns/Wayloom")),
            (std::map<std::string, std::string>{{"Wayloom.toc", kNewToc},
                                                {"Companion/Inbox.lua", "-- advice for Thrall\n"},
                                                {"src/Core/Init.lua", "-- init\n"},
                                                {"README.md", "# Wayloom\n"}}));
  EXPECT_EQ(Entries(AddOns()), (std::vector<std::string>{"Other", "Wayloom"}));
  EXPECT_EQ(Slurp(In("Interface/AddOns/Other/Other.toc")), "## Version: 7\n");
}

// An install that would make the player's addon worse changes nothing, and
// says why with a sentence the caller can tell from a failure.
TEST_F(AddonDeployTest, RefusedInstallChangesNothing) {
  Put("Interface/AddOns/Wayloom/Wayloom.toc", "## Version: 0.9.6\n");
  Put("Interface/AddOns/Wayloom/src/Logic/RoutePlanner.lua", "-- the player's planner\n");
  const auto before = Files(In("Interface/AddOns/Wayloom"));
  auto tree = CarriedTree();
  const Status status = InstallAddon(flavor_, tree.get());
  ASSERT_FALSE(status.ok());
  EXPECT_TRUE(status.error().Is(kInstallRefused));
  EXPECT_EQ(status.error().Text(), InstallRefusal(flavor_, *tree));
  EXPECT_EQ(status.error().Text().rfind("the installed Wayloom has files the companion's copy lacks", 0), 0u)
      << status.error().Text();
  EXPECT_EQ(Files(In("Interface/AddOns/Wayloom")), before);
  EXPECT_EQ(Entries(AddOns()), std::vector<std::string>{"Wayloom"});
}

// What an install killed at each moment leaves, and what the next start or
// install makes of it.
struct LeftoverCase {
  const char* name;
  std::map<std::string, std::string> before;  // below Interface/AddOns
  bool restored;
  std::map<std::string, std::string> after;
};

void PrintTo(const LeftoverCase& c, std::ostream* os) { *os << c.name; }

class LeftoverTest : public AddonDeployTest, public ::testing::WithParamInterface<LeftoverCase> {
 protected:
  void SetUp() override {
    for (const auto& [path, data] : GetParam().before) Put("Interface/AddOns/" + path, data);
  }
  void ExpectAfter() { EXPECT_EQ(Files(AddOns()), GetParam().after); }
};

TEST_P(LeftoverTest, NextStartClearsThem) {
  EXPECT_EQ(ClearInstallLeftovers(flavor_), GetParam().restored);
  ExpectAfter();
  // A second time there is nothing left to do.
  EXPECT_FALSE(ClearInstallLeftovers(flavor_));
  ExpectAfter();
}

// An install clears them first, so it judges the addon that is really
// there: here every case's surviving addon is newer than the carried one.
TEST_P(LeftoverTest, NextInstallClearsThemFirst) {
  auto tree = Tree({{"Wayloom.toc", "## Version: 0.5\n"}});
  const Status status = InstallAddon(flavor_, tree.get());
  ASSERT_FALSE(status.ok());
  EXPECT_TRUE(status.error().Is(kInstallRefused)) << status.error().Text();
  ExpectAfter();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeftoverTest,
    ::testing::Values(
        LeftoverCase{"KilledWhileCopying",
                     {{"Wayloom/Wayloom.toc", "## Version: 1.0\n"},
                      {".korvel-install-123/Wayloom.toc", "## Version: 2.0\n"},
                      {".korvel-install-456/src/Core/Init.lua", "-- half\n"}},
                     false,
                     {{"Wayloom/Wayloom.toc", "## Version: 1.0\n"}}},
        LeftoverCase{"KilledBetweenTheTwoRenames",
                     {{"Wayloom.old/Wayloom.toc", "## Version: 1.0\n"},
                      {"Wayloom.old/Companion/Inbox.lua", "-- advice\n"},
                      {".korvel-install-123/Wayloom.toc", "## Version: 2.0\n"}},
                     true,
                     {{"Wayloom/Wayloom.toc", "## Version: 1.0\n"}, {"Wayloom/Companion/Inbox.lua", "-- advice\n"}}},
        LeftoverCase{"KilledBeforeRemovingTheBackup",
                     {{"Wayloom/Wayloom.toc", "## Version: 2.0\n"}, {"Wayloom.old/Wayloom.toc", "## Version: 1.0\n"}},
                     false,
                     {{"Wayloom/Wayloom.toc", "## Version: 2.0\n"}}},
        // Only the program's own leftovers go: not a file of that name, not
        // another addon's backup, not the legacy addon's.
        LeftoverCase{"OthersAreLeftAlone",
                     {{"Wayloom/Wayloom.toc", "## Version: 1.0\n"},
                      {".korvel-install-notes", "a file\n"},
                      {"Other.old/Other.toc", "## Version: 1\n"},
                      {"Korvel.old/Korvel.toc", "## Version: 0.1\n"}},
                     false,
                     {{"Wayloom/Wayloom.toc", "## Version: 1.0\n"},
                      {".korvel-install-notes", "a file\n"},
                      {"Other.old/Other.toc", "## Version: 1\n"},
                      {"Korvel.old/Korvel.toc", "## Version: 0.1\n"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddonDeployTest, InstallOverTheLegacyAddonTakesItsInbox) {
  Put("Interface/AddOns/Korvel/Korvel.toc", "## Version: 0.8\n");
  Put("Interface/AddOns/Korvel/Companion/Inbox.lua", "-- legacy advice\n");
  Put("Interface/AddOns/Korvel.old/Korvel.toc", "## Version: 0.7\n");
  Put("WTF/Account/ACC/Realm/Thrall/SavedVariables/Korvel.lua", "KorvelSync = {}\n");
  ASSERT_EQ(flavor_.InboxPath(), In("Interface/AddOns/Korvel/Companion/Inbox.lua"));
  auto tree = CarriedTree();
  ASSERT_TRUE(InstallAddon(flavor_, tree.get()).ok());

  EXPECT_EQ(Slurp(In("Interface/AddOns/Wayloom/Companion/Inbox.lua")), "-- legacy advice\n");
  EXPECT_EQ(Slurp(In("Interface/AddOns/Wayloom/Wayloom.toc")), kNewToc);
  EXPECT_EQ(Entries(AddOns()), std::vector<std::string>{"Wayloom"});
  EXPECT_EQ(Slurp(In("WTF/Account/ACC/Realm/Thrall/SavedVariables/Wayloom.lua")),
            "KorvelSync = {}\n");
}

TEST_F(AddonDeployTest, TreeWithoutManifestIsRefused) {
  OldAddon();
  const auto no_manifest = Tree({{"Companion/Inbox.lua", kNewInbox}, {"wayloom.toc", kNewToc}});
  for (const FileTree* tree : {static_cast<const FileTree*>(nullptr), no_manifest.get()}) {
    const Status status = InstallAddon(flavor_, tree);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().Text(), "this build of the companion does not include the addon");
  }
  EXPECT_EQ(Slurp(In("Interface/AddOns/Wayloom/Wayloom.toc")), "## Version: 1.0\n");
  EXPECT_EQ(Entries(AddOns()), std::vector<std::string>{"Wayloom"});
  // Nothing is created in a flavour without addons either.
  const Flavor bare{"_ptr_", dir_.path() + "/WoW/_ptr_", ""};
  fs::create_directories(bare.dir + "/WTF");
  EXPECT_FALSE(InstallAddon(bare, nullptr).ok());
  EXPECT_EQ(Entries(bare.dir), std::vector<std::string>{"WTF"});
}

TEST_F(AddonDeployTest, PathWithDotDotIsRefused) {
  const std::string root = dir_.path() + "/bad-tree";
  dir_.Write("bad-tree/Wayloom.toc", kNewToc);
  dir_.Write("bad-tree/Companion/Inbox.lua", kNewInbox);
  const std::string bad_paths[] = {"../escape.lua", "Companion/../../escape.lua", "src/..", "..",
                                   "src/x..lua"};
  for (const std::string& bad : bad_paths) {
    SCOPED_TRACE(bad);
    OldAddon();
    const FolderTreeWithPaths tree(root, {bad});
    const Status status = InstallAddon(flavor_, &tree);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().Text(), "bad path \"" + bad + "\"");
    EXPECT_EQ(Slurp(In("Interface/AddOns/Wayloom/Wayloom.toc")), "## Version: 1.0\n");
    EXPECT_EQ(Entries(AddOns()), std::vector<std::string>{"Wayloom"});
    EXPECT_FALSE(Exists(In("Interface/escape.lua")));
  }
}

TEST_F(AddonDeployTest, UnreadableTreeFileLeavesTheOldAddon) {
  OldAddon();
  // Listed but not readable: the tree's own error ends the install.
  dir_.Write("odd-tree/Wayloom.toc", kNewToc);
  class ListsAMissingFile : public FileTree {
   public:
    explicit ListsAMissingFile(std::string root) : folder_(FolderTree(std::move(root))) {}
    Result<std::string> ReadFile(std::string_view path) const override {
      return folder_->ReadFile(path);
    }
    std::vector<std::string> Files() const override { return {"Wayloom.toc", "gone.lua"}; }

   private:
    std::shared_ptr<const FileTree> folder_;
  } tree(dir_.path() + "/odd-tree");
  const Status status = InstallAddon(flavor_, &tree);
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().Text().find("gone.lua"), std::string::npos) << status.error().Text();
  EXPECT_EQ(Slurp(In("Interface/AddOns/Wayloom/Wayloom.toc")), "## Version: 1.0\n");
  ExpectNoLeftovers();
}

// The old addon folder cannot be moved aside: the install must say so and
// leave the old addon in place with nothing of its own behind. Runs in a
// child process (a death test) because it gives up root's overrides.
struct LockedFolderCase {
  const char* name;
  bool needs_root;  // to hand the folders to another user
  // Makes the rename of `addons`/Wayloom fail.
  void (*lock)(const std::string& addons);
};

void PrintTo(const LockedFolderCase& c, std::ostream* os) { *os << c.name; }

class LockedFolderTest : public AddonDeployTest,
                         public ::testing::WithParamInterface<LockedFolderCase> {
 protected:
  // The exit code says what went wrong (0: nothing); details on stderr.
  int InstallIntoLockedFolder(const FileTree& tree) {
    if (!DropRootOverrides()) return 2;
    const Status status = InstallAddon(flavor_, &tree);
    if (status.ok()) return 3;
    const std::string text = status.error().Text();
    const std::string expected =
        "close the game or any addon manager using Wayloom, then try again: rename " + AddOns() +
        "/Wayloom " + AddOns() + "/Wayloom.old: ";
    if (!text.starts_with(expected)) {
      std::fprintf(stderr, "error: %s\n", text.c_str());
      return 4;
    }
    if (Slurp(In("Interface/AddOns/Wayloom/Wayloom.toc")) != "## Version: 1.0\n") return 5;
    if (Slurp(In("Interface/AddOns/Wayloom/Companion/Inbox.lua")) != "-- advice for Thrall\n") {
      return 6;
    }
    if (TocVersion(In(std::string(kAddonManifest))) != "1.0") return 7;
    for (const auto& name : Entries(AddOns())) {
      if (name.starts_with(".korvel-install-")) {
        std::fprintf(stderr, "left behind: %s\n", name.c_str());
        return 8;
      }
    }
    return 0;
  }
};

TEST_P(LockedFolderTest, OldAddonKeepsWorking) {
  if (GetParam().needs_root && ::geteuid() != 0) {
    GTEST_SKIP() << "needs root to hand folders to another user";
  }
  OldAddon();
  GetParam().lock(AddOns());
  auto tree = CarriedTree();
  EXPECT_EXIT(std::_Exit(InstallIntoLockedFolder(*tree)), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LockedFolderTest,
    ::testing::Values(
        // Interface/AddOns open to all but sticky, and the addon folder held
        // by another user (as the game's files may be): anyone may add a
        // folder there, only the owner may move the addon's.
        LockedFolderCase{"StickyFolderOfAnotherUser", true,
                         [](const std::string& addons) {
                           ASSERT_EQ(::chown((addons + "/Wayloom").c_str(), 65534, 65534), 0);
                           ASSERT_EQ(::chown(addons.c_str(), 65534, 65534), 0);
                           ASSERT_EQ(::chmod(addons.c_str(), 01777), 0);
                         }},
        // A backup from an earlier install that cannot be removed (a file in
        // it held open on Windows; here a folder without write permission).
        LockedFolderCase{"BackupThatCannotBeRemoved", false,
                         [](const std::string& addons) {
                           const std::string locked = addons + "/Wayloom.old/locked";
                           fs::create_directories(locked);
                           std::FILE* f = std::fopen((locked + "/Wayloom.lua").c_str(), "w");
                           ASSERT_NE(f, nullptr);
                           std::fclose(f);
                           ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
                         }}),
    [](const auto& info) { return std::string(info.param.name); });

// An advice write that comes while the folder is being swapped waits for the
// swap and lands in the new folder; the install keeps the advice it took.
TEST_F(AddonDeployTest, InstallRacingAnAdviceWriteLosesNeither) {
  OldAddon();
  // The current inbox is a pipe: the install, which reads it holding the
  // folder's lock, waits there until this test writes into it.
  const std::string pipe = In("Interface/AddOns/Wayloom/Companion/Inbox.lua");
  fs::remove(pipe);
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  auto tree = CarriedTree();

  std::atomic<bool> install_done{false};
  Status installed;
  std::jthread installer([&] {
    installed = InstallAddon(flavor_, tree.get());
    install_done = true;
  });
  // The pipe opens for writing once the install has opened it for reading.
  int fd = -1;
  while (fd < 0 && !install_done) {
    fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) std::this_thread::sleep_for(1ms);
  }
  if (fd < 0) {
    installer.join();
    FAIL() << "the install never read the inbox: "
           << (installed.ok() ? "ok" : installed.error().Text());
  }
  EXPECT_FALSE(AddonFolderLock(flavor_.dir, std::try_to_lock).owns_lock());

  // The engine's inbox writer: under the lock, find the folder the game
  // loads and write the file there.
  std::atomic<bool> advice_done{false};
  Status advised;
  std::jthread writer([&] {
    {
      const AddonFolderLock hold(flavor_.dir);
      std::error_code ec;
      if (!fs::is_directory(flavor_.LoadedDir(), ec)) {
        advised = Error("Wayloom is not installed in this game folder");
      } else {
        advised = WriteFileAtomic(flavor_.InboxPath(), "-- newer advice\n");
      }
    }
    advice_done = true;
  });
  // Give the writer time to reach the lock (the outcome is checked either
  // way; only with the lock taken meanwhile does it test the race).
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(advice_done);
  const std::string taken = "-- advice for Thrall\n";
  EXPECT_EQ(::fcntl(fd, F_SETFL, 0), 0);
  EXPECT_EQ(::write(fd, taken.data(), taken.size()), static_cast<ssize_t>(taken.size()));
  ::close(fd);
  installer.join();
  writer.join();

  ASSERT_TRUE(installed.ok()) << installed.error().Text();
  ASSERT_TRUE(advised.ok()) << advised.error().Text();
  EXPECT_EQ(Slurp(In("Interface/AddOns/Wayloom/Wayloom.toc")), kNewToc);
  EXPECT_EQ(Slurp(In("Interface/AddOns/Wayloom/Companion/Inbox.lua")), "-- newer advice\n");
  EXPECT_FALSE(Exists(In("Interface/AddOns/Wayloom/Companion/.tmp-Inbox.lua-77")));
  ExpectNoLeftovers();
}

TEST(AddonFolderLockTest, OneLockPerFlavourFolder) {
  const AddonFolderLock held("/games/WoW/_retail_");
  // std::mutex may not be tried by the thread that holds it.
  std::jthread([] {
    EXPECT_FALSE(AddonFolderLock("/games/WoW/_retail_", std::try_to_lock).owns_lock());
    EXPECT_FALSE(AddonFolderLock("/games/WoW/./_retail_/", std::try_to_lock).owns_lock());
    EXPECT_TRUE(AddonFolderLock("/games/WoW/_classic_era_", std::try_to_lock).owns_lock());
  }).join();
}

// Legacy migration: each case is one saved-variables folder.
struct MigrationCase {
  const char* name;
  const char* folder;                  // below the flavour folder
  std::optional<std::string> current;  // Wayloom.lua there before, if any
  time_t legacy_time;
  time_t current_time;
  std::optional<std::string> earlier_backup;  // Wayloom.lua.bak there before
  // Expected afterwards.
  std::string wayloom;
  std::map<std::string, std::string> backups;
};

void PrintTo(const MigrationCase& c, std::ostream* os) { *os << c.name; }

class MigrationTest : public AddonDeployTest,
                      public ::testing::WithParamInterface<MigrationCase> {};

TEST_P(MigrationTest, CarriesDataOver) {
  const MigrationCase& c = GetParam();
  const std::string folder = c.folder;
  const std::string legacy = Put(folder + "/Korvel.lua", "KorvelDB = {legacy}\n");
  SetModTime(legacy, c.legacy_time);
  if (c.current) SetModTime(Put(folder + "/Wayloom.lua", *c.current), c.current_time);
  if (c.earlier_backup) Put(folder + "/Wayloom.lua.bak", *c.earlier_backup);

  migrateLegacy(flavor_);

  EXPECT_EQ(Slurp(In(folder + "/Wayloom.lua")), c.wayloom);
  EXPECT_EQ(Slurp(legacy), "KorvelDB = {legacy}\n");  // left in place
  std::map<std::string, std::string> backups;
  for (const auto& name : Entries(In(folder))) {
    if (name.starts_with("Wayloom.lua.")) backups[name] = Slurp(In(folder + "/" + name));
  }
  EXPECT_EQ(backups, c.backups);
  EXPECT_EQ(Entries(In(folder)).size(), 2 + c.backups.size());  // no temporary file left
}

constexpr char kCharacter[] = "WTF/Account/ACC/Realm/Thrall/SavedVariables";
constexpr char kAccount[] = "WTF/Account/ACC/SavedVariables";
constexpr char kLegacy[] = "KorvelDB = {legacy}\n";
constexpr char kMine[] = "KorvelDB = {mine}\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, MigrationTest,
    ::testing::Values(
        MigrationCase{"CharacterWithoutWayloom",
                      kCharacter,
                      std::nullopt,
                      2000,
                      0,
                      std::nullopt,
                      kLegacy,
                      {}},
        MigrationCase{"CharacterOlderWayloom",
                      kCharacter,
                      kMine,
                      2000,
                      1000,
                      std::nullopt,
                      kLegacy,
                      {{"Wayloom.lua.bak", kMine}}},
        MigrationCase{
            "CharacterNewerWayloom", kCharacter, kMine, 1000, 2000, std::nullopt, kMine, {}},
        MigrationCase{"CharacterSameTime", kCharacter, kMine, 2000, 2000, std::nullopt, kMine, {}},
        MigrationCase{
            "AccountWithoutWayloom", kAccount, std::nullopt, 2000, 0, std::nullopt, kLegacy, {}},
        MigrationCase{"AccountOlderWayloom",
                      kAccount,
                      kMine,
                      2000,
                      1000,
                      std::nullopt,
                      kLegacy,
                      {{"Wayloom.lua.bak", kMine}}},
        MigrationCase{"AccountNewerWayloom", kAccount, kMine, 1000, 2000, std::nullopt, kMine, {}},
        // An earlier backup is kept too; the new one takes the next name.
        MigrationCase{
            "EarlierBackupKept",
            kCharacter,
            kMine,
            2000,
            1000,
            "KorvelDB = {oldest}\n",
            kLegacy,
            {{"Wayloom.lua.bak", "KorvelDB = {oldest}\n"}, {"Wayloom.lua.bak.2", kMine}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddonDeployTest, MigrationRemovesTheLegacyAddonOnly) {
  Put("Interface/AddOns/Korvel/Korvel.toc", "## Version: 0.8\n");
  Put("Interface/AddOns/Korvel.old/Korvel.toc", "## Version: 0.7\n");
  Put("Interface/AddOns/Wayloom/Wayloom.toc", "## Version: 2.0.0\n");
  Put("Interface/AddOns/KorvelExtras/KorvelExtras.toc", "## Version: 1\n");
  // Several characters and accounts at once; files in other places are not
  // legacy saved variables.
  Put("WTF/Account/A/Realm1/Thrall/SavedVariables/Korvel.lua", "thrall\n");
  Put("WTF/Account/A/Realm2/Jaina/SavedVariables/Korvel.lua", "jaina\n");
  Put("WTF/Account/B/SavedVariables/Korvel.lua", "account b\n");
  Put("WTF/Account/B/Realm1/SavedVariables/Korvel.lua", "wrong depth\n");
  Put("WTF/Account/B/Realm1/Rexxar/Korvel.lua", "not saved variables\n");

  migrateLegacy(flavor_);

  EXPECT_EQ(Entries(AddOns()), (std::vector<std::string>{"KorvelExtras", "Wayloom"}));
  EXPECT_EQ(Slurp(In("WTF/Account/A/Realm1/Thrall/SavedVariables/Wayloom.lua")), "thrall\n");
  EXPECT_EQ(Slurp(In("WTF/Account/A/Realm2/Jaina/SavedVariables/Wayloom.lua")), "jaina\n");
  EXPECT_EQ(Slurp(In("WTF/Account/B/SavedVariables/Wayloom.lua")), "account b\n");
  EXPECT_FALSE(Exists(In("WTF/Account/B/Realm1/SavedVariables/Wayloom.lua")));
  EXPECT_FALSE(Exists(In("WTF/Account/B/Realm1/Rexxar/Wayloom.lua")));
  // The character files are now the current ones.
  const auto files = flavor_.CharacterFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(files[0].path.ends_with("/Thrall/SavedVariables/Wayloom.lua")) << files[0].path;
  EXPECT_TRUE(files[1].path.ends_with("/Jaina/SavedVariables/Wayloom.lua")) << files[1].path;
  // Nothing to do a second time.
  migrateLegacy(flavor_);
  EXPECT_EQ(Entries(In("WTF/Account/A/Realm1/Thrall/SavedVariables")),
            (std::vector<std::string>{"Korvel.lua", "Wayloom.lua"}));
}

// The tree this repository carries (addon/Wayloom) installs as the addon
// expects it: the manifest at its root with its version line, the empty
// inbox.
TEST_F(AddonDeployTest, CarriedTreeInstalls) {
  const auto carried = FolderTree(KV_ADDON_TREE);
  ASSERT_TRUE(carried->HasFile("Wayloom.toc"));
  ASSERT_TRUE(InstallAddon(flavor_, carried.get()).ok());
  const auto version = TocVersion(In(std::string(kAddonManifest)));
  EXPECT_NE(version, "");
  EXPECT_NE(version, "unknown");
  EXPECT_EQ(version, ParseTocVersion(*carried->ReadFile("Wayloom.toc")));
  const std::string inbox = Slurp(flavor_.InboxPath());
  EXPECT_TRUE(inbox.ends_with("local _, ns = ...\nns.companionInbox = nil\n")) << inbox;
  std::map<std::string, std::string> expected;
  for (const auto& path : carried->Files()) expected[path] = *carried->ReadFile(path);
  EXPECT_EQ(Files(In("Interface/AddOns/Wayloom")), expected);
}

}  // namespace
}  // namespace kv::wow

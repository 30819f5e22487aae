// The addon tree this repository carries (addon/Wayloom): the
// manifest says what the game and the companion need, lists every Lua file
// of the tree in its load order, and the placeholder inbox loads in the real
// Lua 5.1 the way the game loads an addon file, leaving no advice.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/file_tree.h"
#include "support/lua_canon.h"
#include "support/temp_dir.h"
#include "wow/toc_version.h"

namespace kv {
namespace {

struct Manifest {
  std::map<std::string, std::string> fields;  // "## Name: value" lines
  std::vector<std::string> files;             // the load order, with "/"
};

Manifest ReadManifest(const std::string& text) {
  Manifest manifest;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("## ")) {
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      manifest.fields[line.substr(3, colon - 3)] = value;
    } else if (!line.empty() && !line.starts_with("#")) {
      std::replace(line.begin(), line.end(), '\\', '/');
      manifest.files.push_back(line);
    }
  }
  return manifest;
}

class AddonTreeTest : public ::testing::Test {
 protected:
  std::shared_ptr<const FileTree> tree_ = FolderTree(KV_ADDON_TREE);
};

TEST_F(AddonTreeTest, ManifestSaysWhatPart14Asks) {
  auto toc = tree_->ReadFile("Wayloom.toc");
  ASSERT_TRUE(toc.ok()) << toc.error().Text();
  const Manifest manifest = ReadManifest(*toc);
  const auto& f = manifest.fields;
  EXPECT_EQ(f.at("Interface"), "16001, 120105");
  EXPECT_EQ(f.at("Title"), "Wayloom");
  EXPECT_FALSE(f.at("Notes").empty());
  EXPECT_EQ(f.at("X-License"), "GPL-3.0-or-later");
  EXPECT_EQ(f.at("SavedVariables"), "KorvelDB");
  EXPECT_EQ(f.at("SavedVariablesPerCharacter"), "KorvelCharDB, KorvelSync");
  // The version the companion reports and compares is the version line.
  const std::string version = wow::ParseTocVersion(*toc);
  EXPECT_EQ(version, f.at("Version"));
  EXPECT_NE(version, "unknown");
  EXPECT_FALSE(wow::NewerVersion("0.0.0", version));
}

TEST_F(AddonTreeTest, LoadOrderListsEveryLuaFileOnce) {
  const Manifest manifest = ReadManifest(*tree_->ReadFile("Wayloom.toc"));
  std::set<std::string> lua;
  for (const auto& path : tree_->Files()) {
    if (path.ends_with(".lua")) lua.insert(path);
  }
  const std::set<std::string> listed(manifest.files.begin(), manifest.files.end());
  EXPECT_EQ(listed.size(), manifest.files.size()) << "a file is listed twice";
  EXPECT_EQ(listed, lua);
  EXPECT_NE(std::find(manifest.files.begin(), manifest.files.end(), "Companion/Inbox.lua"),
            manifest.files.end());
}

TEST_F(AddonTreeTest, PlaceholderInboxHoldsNoAdvice) {
  const std::string inbox = *tree_->ReadFile("Companion/Inbox.lua");
  // Four comment lines, the namespace statement, the empty advice.
  std::vector<std::string> lines;
  for (size_t start = 0; start < inbox.size();) {
    const size_t end = inbox.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "the last line has no line feed";
    lines.push_back(inbox.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 6u) << inbox;
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(lines[i].starts_with("-- ")) << lines[i];
  EXPECT_EQ(lines[4], "local _, ns = ...");
  EXPECT_EQ(lines[5], "ns.companionInbox = nil");

  if (std::string(KV_LUA51).empty() || std::string(KV_LUA51).ends_with("NOTFOUND")) {
    GTEST_SKIP() << "lua5.1 is not installed";
  }
  const testing::TempDir dir;
  const std::string path = dir.Write("Inbox.lua", inbox);
  const std::string command = fmt::format("'{}' '{}' inbox '{}'", KV_LUA51, KV_SV_WRITER, path);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(testing::ReadFileBytes(path + ".dump"), "companionInbox=nil\n");
}

}  // namespace
}  // namespace kv

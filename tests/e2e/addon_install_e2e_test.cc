// The addon install with the real program and a temporary game folder: an
// install that would make the player's addon worse is refused by the server
// and left unoffered in the state, and what an install killed halfway left
// in the game folder is cleared (or put back) at the next start.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "base/http_client.h"
#include "base/json_record.h"
#include "main/program_test_fixture.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using json::Json;

// Every file below `dir` with its bytes, by path relative to `dir`.
std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file()) {
      files[fs::relative(it->path(), dir).generic_string()] = *ReadWholeFile(it->path().string());
    }
  }
  return files;
}

class AddonInstallTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    WriteSettings(fmt::format(R"(, "wowRoot": {})", Json(dir_.Join("wow")).dump()));
  }

  std::string Flavor(const std::string& name) const { return dir_.Join("wow/" + name); }
  std::string AddOns(const std::string& flavor) const { return Flavor(flavor) + "/Interface/AddOns"; }
  void Put(const std::string& flavor, const std::string& path, const std::string& data) {
    dir_.Write("wow/" + flavor + "/Interface/AddOns/" + path, data);
  }

  void StartProgram() {
    program_ = Start({"-config", dir_.Join("settings"), "-no-browser"});
    ASSERT_TRUE(Listening()) << program_->Stderr();
  }
  void TearDown() override {
    if (program_) {
      program_->Signal(SIGTERM);
      EXPECT_EQ(program_->Wait(10s), 0) << program_->Stderr();
    }
  }

  http::Response Call(const std::string& method, const std::string& path, const std::string& body = "") {
    const Json settings = *json::Parse(*ReadWholeFile(dir_.Join("settings/settings.json")));
    auto res = http::Client().Do(
        Context::Background(),
        {.method = method,
         .url = fmt::format("http://127.0.0.1:{}{}", port_, path),
         .headers = {{"Cookie", "korvel_companion=" + settings["token"].get<std::string>()}},
         .body = body,
         .timeout = 10s});
    EXPECT_TRUE(res.ok()) << path;
    return res.ok() ? *res : http::Response{};
  }
  Json State() { return *json::Parse(Call("GET", "/api/state").body); }
  Json Row(const std::string& name) {
    const Json state = State();
    for (const Json& row : state["wow"]["flavors"]) {
      if (row["name"] == name) return row;
    }
    return nullptr;
  }
  http::Response Install(const std::string& flavor) {
    return Call("POST", "/api/install", Json{{"dir", Flavor(flavor)}}.dump());
  }

  std::unique_ptr<testing::ChildProcess> program_;
};

TEST_F(AddonInstallTest, AnInstallThatWouldMakeTheAddonWorseIsRefused) {
  struct Case {
    const char* flavor;
    std::map<std::string, std::string> files;  // below Interface/AddOns/Wayloom
    const char* refusal_start;
  };
  const Case refused[] = {
      {"_classic_era_",
       {{"Wayloom.toc", "## Version: 0.0.1\n"}, {"src/Data/PlayerRoutes.lua", "-- the planner\n"}},
       "the installed Wayloom has files the companion's copy lacks (src/Data/PlayerRoutes.lua)"},
      {"_classic_", {{"Wayloom.toc", "## Version: 999.0\n"}}, "the installed Wayloom 999.0 is newer than"},
      {"_ptr_", {{"Wayloom.toc", "## Title: Wayloom\n"}}, "the installed Wayloom's version can't be compared"},
      {"_beta_",
       {{"Wayloom.toc", "## Version: @project-version@\n"}},
       "the installed Wayloom's version can't be compared (its version line reads \"@project-version@\")"},
  };
  for (const Case& c : refused) {
    for (const auto& [path, data] : c.files) Put(c.flavor, "Wayloom/" + path, data);
  }
  // An older copy of the companion's own files: an update.
  Put("_anniversary_", "Wayloom/Wayloom.toc", "## Version: 0.0.1\n");
  Put("_anniversary_", "Wayloom/Companion/Inbox.lua", "-- advice for Thrall\n");
  StartProgram();
  const std::string carried = State()["wow"]["bundledAddon"].get<std::string>();
  ASSERT_NE(carried, "") << "the program carries no addon";

  for (const Case& c : refused) {
    SCOPED_TRACE(c.flavor);
    const Json row = Row(c.flavor);
    ASSERT_TRUE(row.is_object());
    EXPECT_EQ(row["canInstall"], false);
    EXPECT_EQ(row["needUpdate"], false);
    const std::string refusal = row.value("installRefusal", "");
    EXPECT_EQ(refusal.rfind(c.refusal_start, 0), 0u) << refusal;
    // The server refuses too, with the same sentence, and touches nothing.
    const auto before = Files(AddOns(c.flavor));
    const auto res = Install(c.flavor);
    EXPECT_EQ(res.status, 409);
    EXPECT_EQ((*json::Parse(res.body))["error"], refusal);
    EXPECT_EQ(Files(AddOns(c.flavor)), before);
  }

  const Json update = Row("_anniversary_");
  EXPECT_EQ(update["canInstall"], true);
  EXPECT_EQ(update["needUpdate"], true);
  EXPECT_FALSE(update.contains("installRefusal"));
  EXPECT_EQ(Install("_anniversary_").status, 200);
  EXPECT_EQ(Row("_anniversary_")["addonVersion"], carried);
  EXPECT_EQ(*ReadWholeFile(AddOns("_anniversary_") + "/Wayloom/Companion/Inbox.lua"), "-- advice for Thrall\n");
}

TEST_F(AddonInstallTest, NextStartClearsWhatAKilledInstallLeft) {
  // Killed while copying, after the old folder was set aside, and after the
  // new one was in place; beside them things that are not ours.
  Put("_classic_era_", "Wayloom/Wayloom.toc", "## Version: 0.0.2\n");
  Put("_classic_era_", ".korvel-install-4711/Wayloom.toc", "## Version: 0.0.3\n");
  Put("_classic_era_", "Other.old/Other.toc", "## Version: 1\n");
  Put("_classic_era_", ".korvel-install-notes", "the player's file\n");
  Put("_classic_", "Wayloom.old/Wayloom.toc", "## Version: 0.0.2\n");
  Put("_classic_", "Wayloom.old/Companion/Inbox.lua", "-- advice\n");
  Put("_classic_", ".korvel-install-815/Wayloom.toc", "## Version: 0.0.3\n");
  Put("_ptr_", "Wayloom/Wayloom.toc", "## Version: 0.0.3\n");
  Put("_ptr_", "Wayloom.old/Wayloom.toc", "## Version: 0.0.2\n");
  StartProgram();

  using FileMap = std::map<std::string, std::string>;
  EXPECT_EQ(Files(AddOns("_classic_era_")), (FileMap{{"Wayloom/Wayloom.toc", "## Version: 0.0.2\n"},
                                                     {"Other.old/Other.toc", "## Version: 1\n"},
                                                     {".korvel-install-notes", "the player's file\n"}}));
  // The set-aside folder was the only copy: it is back in its place.
  EXPECT_EQ(Files(AddOns("_classic_")), (FileMap{{"Wayloom/Wayloom.toc", "## Version: 0.0.2\n"},
                                                 {"Wayloom/Companion/Inbox.lua", "-- advice\n"}}));
  EXPECT_EQ(Files(AddOns("_ptr_")), (FileMap{{"Wayloom/Wayloom.toc", "## Version: 0.0.3\n"}}));
  EXPECT_FALSE(fs::exists(AddOns("_classic_era_") + "/.korvel-install-4711"));
  EXPECT_EQ(Row("_classic_")["addonVersion"], "0.0.2");
  bool told = false;
  const Json state = State();
  for (const Json& line : state["log"]) {
    told = told || line["text"] == "Put back the Wayloom addon in _classic_ that an interrupted install had set aside.";
  }
  EXPECT_TRUE(told);
}

}  // namespace
}  // namespace kv

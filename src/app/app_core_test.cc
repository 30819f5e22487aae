#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

#include "advisor/selection.h"
#include "app/app.h"
#include "platform/net.h"
#include "support/temp_dir.h"

namespace kv::app {
namespace {

using namespace std::chrono_literals;

class AppCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto store = config::Store::Load(dir_.Join("settings"), secret::Sealer(dir_.Join("seal.key")));
    ASSERT_TRUE(store.ok());
    store_ = std::move(*store);
  }

  std::unique_ptr<App> MakeApp(std::shared_ptr<const FileTree> addon = nullptr) {
    auto app = App::New("1.0.0", store_.get(), std::move(addon), advisor::ClaudeFactory);
    app->Now = [this] { return now_; };
    app->Detector = [this](const std::string& root) {
      ++detections_;
      return wow::Inspect(root.empty() ? game_root_ : root);
    };
    return app;
  }

  testing::TempDir dir_;
  std::unique_ptr<config::Store> store_;
  std::chrono::steady_clock::time_point now_{};
  std::string game_root_ = "/nonexistent";
  int detections_ = 0;
};

// A detection that finds something new is announced, so the state the
// dashboard holds (encoded once per change) shows it.
TEST_F(AppCoreTest, DetectionIsCachedTenSecondsWhenFoundThirtyWhenNot) {
  auto app = MakeApp();
  auto subscription = app->subscribe();
  EXPECT_FALSE(app->Install().found);
  EXPECT_FALSE(subscription->signal().try_take());
  now_ += 29s;
  EXPECT_FALSE(app->Install().found);
  EXPECT_EQ(detections_, 1);
  dir_.Write("game/_classic_era_/Data/x", "");
  game_root_ = dir_.Join("game");
  now_ += 1s;
  EXPECT_TRUE(app->Install().found);
  EXPECT_EQ(detections_, 2);
  EXPECT_TRUE(subscription->signal().try_take());
  now_ += 9s;
  (void)app->Install();
  EXPECT_EQ(detections_, 2);
  now_ += 1s;
  (void)app->Install();
  EXPECT_EQ(detections_, 3);
  EXPECT_FALSE(subscription->signal().try_take());  // found the same again
  dir_.Write("game/_classic_era_/WTF/Account/ACC/Realm/Thrall/SavedVariables/Wayloom.lua", "");
  now_ += 10s;
  (void)app->Install();
  EXPECT_TRUE(subscription->signal().try_take());  // one more character

  app->redetect();  // forced, and announced
  EXPECT_EQ(detections_, 5);
  EXPECT_TRUE(subscription->signal().try_take());
}

TEST_F(AppCoreTest, WowViewComparesTheCarriedAddon) {
  dir_.Write("addon/Wayloom.toc", "## Interface: 11507\n## Version: 0.8.0\n");
  dir_.Write("game/_classic_era_/Interface/AddOns/Wayloom/Wayloom.toc", "## Version: 0.7.9\n");
  dir_.Write("game/_classic_era_/WTF/Account/ACC/Realm/Thrall/SavedVariables/Wayloom.lua", "");
  dir_.Write("game/_classic_era_/WTF/Account/ACC/Realm/Jaina/SavedVariables/Wayloom.lua", "");
  dir_.Write("game/_retail_/Interface/AddOns/Other/x.toc", "");
  game_root_ = dir_.Join("game");
  auto app = MakeApp(FolderTree(dir_.Join("addon")));
  EXPECT_EQ(app->AddonVersion(), "0.8.0");
  const auto state = json::ToJson(app->state(47317));
  const auto& wow = state["wow"];
  EXPECT_EQ(wow["found"], true);
  EXPECT_EQ(wow["root"], game_root_);
  EXPECT_EQ(wow["bundledAddon"], "0.8.0");
  ASSERT_EQ(wow["flavors"].size(), 2u);
  EXPECT_EQ(wow["flavors"][0]["name"], "_classic_era_");
  EXPECT_EQ(wow["flavors"][0]["characters"], 2);
  EXPECT_EQ(wow["flavors"][0]["needUpdate"], true);
  EXPECT_EQ(wow["flavors"][0]["canInstall"], true);
  EXPECT_EQ(wow["flavors"][1]["addonVersion"], "");
  EXPECT_EQ(wow["flavors"][1]["needUpdate"], false);  // nothing installed to update
}

TEST_F(AppCoreTest, StateWithoutAGameOrAddon) {
  auto app = MakeApp();
  const std::string text = json::Encode(app->state(47317));
  EXPECT_NE(text.find(R"("wow":{"found":false,"flavors":[],"bundledAddon":""},"characters":[],"log":[])"), std::string::npos)
      << text;
}

TEST_F(AppCoreTest, RunForwardsEngineChangesToTheDashboard) {
  auto app = MakeApp();
  auto subscription = app->subscribe();
  const Context ctx = Context::Background().WithCancel();
  std::thread run([&] { app->Run(ctx); });
  // Run's first log line is announced too; take it before the engine's turn.
  ASSERT_EQ(subscription->signal().wait_for(ctx, 5s), Signal::Wake::kSignalled);
  std::this_thread::sleep_for(50ms);
  (void)subscription->signal().try_take();

  app->Engine->Changed().notify();
  EXPECT_EQ(subscription->signal().wait_for(ctx, 5s), Signal::Wake::kSignalled);
  ctx.Cancel();
  run.join();
}

// A slow detection (a game folder on a sleeping disk) runs outside the core
// lock: logging and the provider lookup go on, and callers that need the
// installation meanwhile wait for that one detection instead of starting
// their own.
TEST_F(AppCoreTest, SlowDetectionHoldsUpNobodyElse) {
  auto app = MakeApp();
  std::atomic<bool> release{false};
  std::atomic<int> detections{0};
  app->Detector = [&](const std::string&) {
    ++detections;
    while (!release) std::this_thread::sleep_for(1ms);
    return wow::Inspect("/nonexistent");
  };
  std::thread first([&] { (void)app->Install(); });
  while (detections == 0) std::this_thread::sleep_for(1ms);
  std::thread second([&] { (void)app->Install(); });
  const auto start = std::chrono::steady_clock::now();
  app->Logf("still answering");
  (void)app->Provider();
  EXPECT_EQ(app->SubscriberCount(), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  release = true;
  first.join();
  second.join();
  EXPECT_EQ(detections.load(), 1);
}

TEST_F(AppCoreTest, LogLinesArePrintedWithTheTimeOfDayAndKeptInOrder) {
  auto app = MakeApp();
  auto subscription = app->subscribe();
  ::testing::internal::CaptureStdout();
  app->Logf("Watching {}", "/games/wow");
  const auto state = app->state(47317);
  ASSERT_EQ(state.log.size(), 1u);
  EXPECT_EQ(state.log.back().text, "Watching /games/wow");
  // Changes fold into one pending signal per subscriber.
  app->broadcast();
  app->broadcast();
  EXPECT_TRUE(subscription->signal().try_take());
  EXPECT_FALSE(subscription->signal().try_take());
  // Lines are printed from a thread of their own; the core prints what
  // waits before it goes.
  subscription.reset();
  app.reset();
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(std::regex_match(printed, std::regex(R"(\d\d:\d\d:\d\d Watching /games/wow\n)"))) << printed;
}

TEST_F(AppCoreTest, PhoneLinkNeedsLanAndAPrivateAddress) {
  auto app = MakeApp();
  EXPECT_FALSE(app->state(47317).phone.has_value());
  ASSERT_TRUE(store_->Update([](config::Settings& s) { s.lan = true; }).ok());
  const auto state = app->state(47317);
  if (platform::PrivateIPv4Addresses().empty()) {
    EXPECT_FALSE(state.phone.has_value());
  } else {
    ASSERT_TRUE(state.phone.has_value());
    EXPECT_TRUE(state.phone->url.ends_with(":47317/?t=" + store_->Token()));
    EXPECT_FALSE(state.phone->active);  // the listener was bound before lan was on
  }
}

}  // namespace
}  // namespace kv::app

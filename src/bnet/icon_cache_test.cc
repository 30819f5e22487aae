/*
 * Tests of IconCache, its serving functions and ImageType, run against a fake image host and a
 * fake profile API. The fixture builds one cache in a temporary folder whose client source returns
 * the fixture's client_ member on every call, so a test changes what the cache sees by reassigning
 * client_ between calls. Tests seed the folder directly with WriteFileAtomic and back-date files
 * with SetAge to stand for cached or stale pictures. They then check the fakes' request counts to
 * prove when the cache did or did not reach the network.
 */
#include "bnet/icon_cache.h"

#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "base/atomic_file.h"
#include "bnet/bnet_test_endpoints.h"
#include "bnet/errors.h"
#include "support/fake_image_host.h"
#include "support/fake_profile_api.h"
#include "support/temp_dir.h"

namespace kv::bnet {
namespace {

using testing::FakeImageHost;
using testing::FakeProfileApi;
using testing::Reply;
using testing::Scripted;
using testing::TempDir;

// Sets both the access and modification times to now minus `age`, so freshness checks and Prune
// see the file as that old; the ASSERT inside this void helper ends only the helper, not the
// calling test.
void SetAge(const std::string& path, std::chrono::hours age) {
  const auto when = std::chrono::system_clock::now() - age;
  struct utimbuf times;
  times.actime = times.modtime = std::chrono::system_clock::to_time_t(when);
  ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

// Only the permission bits are returned, and 0 when stat fails, so a missing file never compares
// equal to 0600 or 0700.
unsigned ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

class IconCacheTest : public ::testing::Test {
 protected:
  // The fake API accepts only the token "good", so any request made with another token would be
  // refused there.
  IconCacheTest() : api_("classic1x", "us") {
    api_.AcceptToken("good");
    // endpoints_ must be set before MakeClient runs, because each client is built with a copy of
    // endpoints_.
    endpoints_ = TestEndpoints("", api_.url(), image_.port());
    client_ = MakeClient("good");
    // The lambda reads client_ at call time rather than capturing its current value, which is what
    // lets later tests swap in a failing client or null.
    cache_ = std::make_unique<IconCache>(dir_.Join("cache/bnet"),
                                         [this] { return client_; },
                                         IconCache::Options{endpoints_});
  }

  std::shared_ptr<const Client> MakeClient(std::string token) {
    TokenSource source;
    // An empty token makes the source fail with kSignInExpired before any request is sent; the
    // token-pause test relies on this.
    source.get = [token](const Context&) -> Result<std::string> {
      if (token.empty()) return kSignInExpired;
      return token;
    };
    return std::make_shared<const Client>("us", source, endpoints_);
  }

  // Makes the fake API answer the item's media route with one "icon" asset whose value is
  // `address`.
  void ServeIcon(int id, const std::string& address) {
    api_.Serve("/data/wow/media/item/" + std::to_string(id),
               R"({"assets":[{"key":"icon","value":")" + address + R"("}]})");
  }
  std::string Path(const std::string& file) const { return dir_.Join("cache/bnet") + "/" + file; }
  bool Exists(const std::string& file) const { return std::filesystem::exists(Path(file)); }

  TempDir dir_;
  FakeImageHost image_;
  FakeProfileApi api_;
  Endpoints endpoints_;
  std::shared_ptr<const Client> client_;
  std::unique_ptr<IconCache> cache_;
};

// "\xFF\xD8\xFF" alone is too short to count as JPEG; GIF and SVG are refused because they are not
// among the three known types.
TEST(ImageTypeTest, ByFirstBytes) {
  EXPECT_EQ(ImageType(FakeImageHost::Jpeg()), "image/jpeg");
  EXPECT_EQ(ImageType(FakeImageHost::Png()), "image/png");
  EXPECT_EQ(ImageType(FakeImageHost::Webp()), "image/webp");
  EXPECT_EQ(ImageType("\xFF\xD8\xFF"), "");  // 3 bytes
  EXPECT_EQ(ImageType("GIF89a......"), "");
  EXPECT_EQ(ImageType("<svg xmlns='http://www.w3.org/2000/svg'/>"), "");
}

// The first call downloads; the second is served from disk, so the image host sees exactly one
// request. The checks also cover the folder mode 0700 and file mode 0600.
TEST_F(IconCacheTest, DownloadsOnceKeepsPrivateFilesAndServesThem) {
  ServeIcon(19019, image_.url("/icons/56/a.jpg"));
  image_.SetDefault(FakeImageHost::Picture(FakeImageHost::Jpeg()));
  Served first = ServeItemIcon(Context::Background(), *cache_, "19019");
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.content_type, "image/jpeg");
  EXPECT_EQ(first.cache_control, "private, max-age=86400");
  EXPECT_EQ(first.body, FakeImageHost::Jpeg());
  EXPECT_EQ(ModeOf(dir_.Join("cache/bnet")), 0700u);
  EXPECT_EQ(ModeOf(Path("item-19019.img")), 0600u);
  Served again = ServeItemIcon(Context::Background(), *cache_, "19019");
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(image_.RequestCount(), 1u);
}

// Refused ids: "0" is below the range, "+5" has a sign, "05" a leading zero and "1e3" an exponent.
// "10000001" is one over the upper bound and "18446744073709551616" is 2^64, which overflows 64
// bits. Every one must answer 404 with no-store, and neither fake may see a request.
TEST_F(IconCacheTest, BadIdsAndNamesAnswer404WithoutADownload) {
  for (const char* id : {"0", "+5", "05", "1e3", "10000001", "18446744073709551616", "-1", "",
                         "12a"}) {
    Served served = ServeItemIcon(Context::Background(), *cache_, id);
    EXPECT_EQ(served.status, 404) << id;
    EXPECT_EQ(served.cache_control, "no-store") << id;
    EXPECT_EQ(served.body, "404 page not found\n");
  }
  EXPECT_TRUE(ParseItemId("10000000").has_value());
  for (const char* name : {"render-", "render-a/b", "render-%2F", "avatar-thrall9", "item-5",
                           "render-../../x", "other-thrall"}) {
    EXPECT_EQ(ServeImage(*cache_, name).status, 404) << name;
  }
  EXPECT_TRUE(api_.overrides().Requests().empty());
  EXPECT_EQ(image_.RequestCount(), 0u);
}

TEST_F(IconCacheTest, RefusedPicturesLeaveAMissMarker) {
  Scripted to_other_host = Reply(302, "");
  to_other_host.headers = {{"Location", "http://localhost:" + std::to_string(image_.port()) + "/x"}};
  struct Case {
    const char* name;
    Scripted reply;
  };
  // "over 2 MiB" sends 4 bytes plus kMaxPicture - 3, which is kMaxPicture + 1, one byte past the
  // limit. "half a JPEG magic" has only two of the three magic bytes.
  const Case cases[] = {
      {"3 bytes", Reply(200, "\xFF\xD8\xFF")},
      {"SVG", Reply(200, "<svg xmlns='http://www.w3.org/2000/svg'></svg>")},
      {"HTML", Reply(200, "<!doctype html><p>hi")},
      {"GIF", Reply(200, "GIF89a\x01\x00\x01\x00")},
      {"half a JPEG magic then HTML", Reply(200, std::string("\xFF\xD8", 2) + "<html>")},
      {"over 2 MiB", Reply(200, std::string("\xFF\xD8\xFF\xE0", 4) + std::string(kMaxPicture - 3, 'j'))},
      {"404", Reply(404, "")},
      {"403", Reply(403, "")},
      {"redirect to another host", to_other_host},
  };
  // id is incremented before each case, so the cases use 101 to 109 and id ends at 109, the
  // redirect case reused below.
  int id = 100;
  for (const Case& c : cases) {
    ++id;
    ServeIcon(id, image_.url("/i.jpg"));
    image_.Enqueue(c.reply);
    auto path = cache_->ItemIcon(Context::Background(), id);
    ASSERT_FALSE(path.ok()) << c.name;
    EXPECT_TRUE(path.error().Is(kNotFound)) << c.name << ": " << path.error().Text();
    const std::string stem = "item-" + std::to_string(id);
    EXPECT_TRUE(Exists(stem + ".none")) << c.name;
    EXPECT_FALSE(Exists(stem + ".img")) << c.name;
    EXPECT_FALSE(Exists(stem + ".img.tmp")) << c.name;
  }
  // The marker keeps the picture from being asked for again.
  const size_t asked = image_.RequestCount();
  // item-109.none already exists, so this call must answer kNotFound without reaching the image
  // host.
  EXPECT_TRUE(cache_->ItemIcon(Context::Background(), id).error().Is(kNotFound));
  EXPECT_EQ(image_.RequestCount(), asked);
}

// The body passes the JPEG magic although the host labels it text/html; the served type comes only
// from the bytes.
TEST_F(IconCacheTest, WhatPassesTheMagicIsOnlyEverServedAsThatPictureType) {
  ServeIcon(8, image_.url("/i.jpg"));
  image_.Enqueue(Reply(200, "\xFF\xD8\xFF<html><script>alert(1)</script>", "text/html"));
  Served served = ServeItemIcon(Context::Background(), *cache_, "8");
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.content_type, "image/jpeg");
}

// 4 + (kMaxPicture - 4) is exactly kMaxPicture bytes (2 << 20 = 2097152), which is accepted, while
// one more byte is refused in the test above.
TEST_F(IconCacheTest, ExactlyTwoMiBIsAPicture) {
  ServeIcon(7, image_.url("/i.jpg"));
  image_.Enqueue(FakeImageHost::Picture(std::string("\xFF\xD8\xFF\xE0", 4) +
                                        std::string(kMaxPicture - 4, 'j')));
  EXPECT_TRUE(cache_->ItemIcon(Context::Background(), 7).ok());
}

// Each address breaks the rule in one part: the https scheme, user information, port 1 instead of
// the host's port, another loopback host, a name instead of the address, or a trailing dot. None
// of them may be fetched.
TEST_F(IconCacheTest, AddressesOutsideTheRuleAreNeverFetched) {
  const std::string port = std::to_string(image_.port());
  int id = 200;
  for (const std::string& address : std::vector<std::string>{"https://127.0.0.1:" + port + "/i.jpg", "http://u@127.0.0.1:" + port + "/i.jpg",
        std::string("http://127.0.0.1:1/i.jpg"), "http://127.0.0.2:" + port + "/i.jpg",
        "http://localhost:" + port + "/i.jpg", "http://127.0.0.1.:" + port + "/i.jpg"}) {
    ServeIcon(++id, address);
    EXPECT_TRUE(cache_->ItemIcon(Context::Background(), id).error().Is(kNotFound)) << address;
  }
  EXPECT_EQ(image_.RequestCount(), 0u);
}

// A 500 is not a refusal. The 40-day-old copy, stale past 30 days, is still served, the second
// item without a copy gets the status line as its error, and neither case writes a .none marker.
TEST_F(IconCacheTest, OtherFailuresKeepAnOldCopyAndWriteNoMarker) {
  ServeIcon(9, image_.url("/i.jpg"));
  ASSERT_TRUE(WriteFileAtomic(Path("item-9.img"), FakeImageHost::Png(), {0600, 0700}).ok());
  SetAge(Path("item-9.img"), std::chrono::hours(40 * 24));
  Scripted broken;
  broken.status = 500;
  image_.Enqueue(broken);
  auto path = cache_->ItemIcon(Context::Background(), 9);
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(ServePicture(path).content_type, "image/png");
  EXPECT_FALSE(Exists("item-9.none"));

  ServeIcon(10, image_.url("/i.jpg"));
  image_.Enqueue(broken);
  auto none = cache_->ItemIcon(Context::Background(), 10);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().Text(), "image download: 500 Internal Server Error");
  EXPECT_FALSE(Exists("item-10.none"));
}

// The host stops after the first piece, and the second thread cancels the context once the host
// reports it is holding. The cut body must leave no picture, no marker and no temporary file.
TEST_F(IconCacheTest, ACutBodyLeavesNoFile) {
  ServeIcon(11, image_.url("/i.jpg"));
  Scripted held;
  held.content_type = "image/jpeg";
  held.pieces = {std::string("\xFF\xD8\xFF\xE0", 4) + "part", "rest"};
  held.hold_before = 1;
  image_.Enqueue(held);
  Context ctx = Context::Background().WithCancel();
  std::thread cancel([&] {
    while (!image_.Holding()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ctx.Cancel();
  });
  auto path = cache_->ItemIcon(ctx, 11);
  cancel.join();
  EXPECT_FALSE(path.ok());
  EXPECT_FALSE(Exists("item-11.img"));
  EXPECT_FALSE(Exists("item-11.none"));
  EXPECT_FALSE(Exists("item-11.img.tmp"));
}

// Two threads per id for 8 ids make 16 callers. Each reply waits 100 ms so the downloads overlap.
// All 16 must succeed with 8 requests in all and at most kMostDownloads in flight at once.
TEST_F(IconCacheTest, ConcurrentRequestsShareOneDownloadAndAtMostFourRunAtOnce) {
  Scripted slow = FakeImageHost::Picture(FakeImageHost::Jpeg());
  slow.delay = std::chrono::milliseconds(100);
  image_.SetDefault(slow);
  for (int id = 1; id <= 8; ++id) ServeIcon(id, image_.url("/i" + std::to_string(id) + ".jpg"));
  std::vector<std::thread> pages;
  std::atomic<int> served{0};
  for (int round = 0; round < 2; ++round) {
    for (int id = 1; id <= 8; ++id) {
      pages.emplace_back([&, id] {
        if (cache_->ItemIcon(Context::Background(), id).ok()) ++served;
      });
    }
  }
  for (auto& t : pages) t.join();
  EXPECT_EQ(served.load(), 16);
  EXPECT_EQ(image_.RequestCount(), 8u);
  EXPECT_LE(image_.MostAtOnce(), static_cast<size_t>(kMostDownloads));
}

// All 19 failures come from the token source, so the fake API sees nothing. After the good client
// is swapped in, the call still falls inside kTokenFailurePause and gets only a disk lookup, which
// finds no file for item 600.
TEST_F(IconCacheTest, ATokenFailureIsRememberedForAMinute) {
  client_ = MakeClient("");
  for (int i = 0; i < 19; ++i) {
    EXPECT_FALSE(cache_->ItemIcon(Context::Background(), 500 + i).ok());
  }
  EXPECT_TRUE(api_.overrides().Requests().empty());
  client_ = MakeClient("good");
  ServeIcon(600, image_.url("/i.jpg"));
  // Still within the pause: only the disk is asked.
  EXPECT_TRUE(cache_->ItemIcon(Context::Background(), 600).error().Is(kNotFound));
  EXPECT_TRUE(api_.overrides().Requests().empty());
}

// With a null client, a 31-day-old file still serves because no download can replace it, and a
// missing item is kNotFound. ServeImage finds the render only after the test writes it.
TEST_F(IconCacheTest, WithoutAClientOnlyTheDiskServes) {
  client_ = nullptr;
  ASSERT_TRUE(WriteFileAtomic(Path("item-3.img"), FakeImageHost::Jpeg(), {0600, 0700}).ok());
  SetAge(Path("item-3.img"), std::chrono::hours(31 * 24));
  EXPECT_TRUE(cache_->ItemIcon(Context::Background(), 3).ok());
  EXPECT_TRUE(cache_->ItemIcon(Context::Background(), 4).error().Is(kNotFound));
  EXPECT_EQ(ServeImage(*cache_, "render-thrall-whitemane").status, 404);
  ASSERT_TRUE(WriteFileAtomic(Path("render-thrall-whitemane.img"), FakeImageHost::Webp(),
                              {0600, 0700}).ok());
  EXPECT_EQ(ServeImage(*cache_, "render-thrall-whitemane").content_type, "image/webp");
}

// Exactly 30 days old is deleted and 29 is kept. Miss markers and leftover .tmp files are pruned
// by the same age rule.
TEST_F(IconCacheTest, PruneDeletesWhatIsThirtyDaysOld) {
  for (const char* file : {"item-1.img", "item-2.none", "item-3.img.tmp", "item-4.img"}) {
    ASSERT_TRUE(WriteFileAtomic(Path(file), "x", {0600, 0700}).ok());
  }
  SetAge(Path("item-1.img"), std::chrono::hours(30 * 24));
  SetAge(Path("item-2.none"), std::chrono::hours(31 * 24));
  SetAge(Path("item-3.img.tmp"), std::chrono::hours(45 * 24));
  SetAge(Path("item-4.img"), std::chrono::hours(29 * 24));
  cache_->Prune();
  EXPECT_FALSE(Exists("item-1.img"));
  EXPECT_FALSE(Exists("item-2.none"));
  EXPECT_FALSE(Exists("item-3.img.tmp"));
  EXPECT_TRUE(Exists("item-4.img"));
}

// The 300 ms delay keeps the download running while Clear deletes the folder. The download must
// end kSignedOut, and a write under the old epoch must not recreate the folder. Only a write under
// the new epoch recreates it, with its file at 0600.
TEST_F(IconCacheTest, ClearIsFinalForDownloadsAlreadyRunning) {
  ServeIcon(12, image_.url("/i.jpg"));
  Scripted slow = FakeImageHost::Picture(FakeImageHost::Jpeg());
  slow.delay = std::chrono::milliseconds(300);
  image_.Enqueue(slow);
  const uint64_t epoch = cache_->Epoch();
  std::thread download([&] {
    auto path = cache_->ItemIcon(Context::Background(), 12);
    EXPECT_TRUE(!path.ok() && path.error().Is(kSignedOut));
  });
  while (image_.RequestCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(cache_->Clear().ok());
  download.join();
  EXPECT_FALSE(std::filesystem::exists(cache_->Dir()));
  EXPECT_TRUE(cache_->WriteIfCurrent(epoch, "armory.json", "{}").error().Is(kSignedOut));
  EXPECT_FALSE(std::filesystem::exists(cache_->Dir()));
  EXPECT_TRUE(cache_->WriteIfCurrent(cache_->Epoch(), "armory.json", "{}").ok());
  EXPECT_EQ(ModeOf(Path("armory.json")), 0600u);
}

}  // namespace
}  // namespace kv::bnet

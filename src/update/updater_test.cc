#include "update/updater.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "base/atomic_file.h"
#include "support/fake_release_host.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "update/test_release.h"

namespace kv::update {
namespace {

namespace fs = std::filesystem;
using kv::testing::ScopedEnv;
using kv::testing::TempDir;
using kv::testing::FakeReleaseHost;
using testing::Sha256Hex;
using testing::TestSigner;

class UpdaterTest : public ::testing::Test {
 protected:
  // The served program's bytes are read from the built test program at KV_UPDATE_TEST_PROGRAM,
  // while the running program is a short text file under app/.
  UpdaterTest() : new_program_(*ReadWholeFile(KV_UPDATE_TEST_PROGRAM)) {
    program_ = dir_.Write("app/korvel-companion", "the running version");
  }

  // Loopback http is allowed because the fake host serves plain http on loopback. The current
  // version defaults to "1.2.3", which the Check cases compare against.
  UpdaterOptions Options(std::string current = "1.2.3") const {
    return {.settings = {.release_host = host_.url(), .key = signer_.KeyText(), .platform = "linux-amd64"},
            .current_version = std::move(current),
            .loopback_http = LoopbackHttp::kAllow,
            .timeout = std::chrono::seconds(30)};
  }

  // Serves `manifest_text` and its signature.
  void Publish(const std::string& manifest_text) {
    // The looping tests call Publish once per case, so each case serves its own manifest together
    // with a signature over exactly that text.
    host_.Put("/releases/latest.json", manifest_text);
    host_.Put("/releases/latest.json.sig", signer_.Sign(manifest_text));
  }

  // Example: ManifestText("1.3.0", AssetEntry()) gives {"version":"1.3.0","notes":"New
  // things.","files":{"linux-amd64":{"url":...,"sha256":...,"size":...}}}.
  static std::string ManifestText(const std::string& version, const std::string& files) {
    return R"({"version":")" + version + R"(","notes":"New things.","files":{)" + files + "}}";
  }

  // The entry points at /download/program with the served program's checksum and size. Naming
  // another platform leaves the release with nothing for the "linux-amd64" set in Options.
  std::string AssetEntry(const std::string& platform = "linux-amd64") const {
    return "\"" + platform + R"(":{"url":")" + host_.url("/download/program") + R"(","sha256":")" +
           Sha256Hex(new_program_) + R"(","size":)" + std::to_string(new_program_.size()) + "}";
  }

  // Builds the manifest directly, without Check or a signature, because Apply takes a manifest as
  // it is.
  Manifest Offer(Asset asset) const {
    Manifest manifest{.version = "1.3.0"};
    manifest.files["linux-amd64"] = std::move(asset);
    return manifest;
  }
  // Matches /download/program exactly; the refusal cases change one field of it at a time.
  Asset GoodAsset() const {
    return {host_.url("/download/program"), Sha256Hex(new_program_),
            static_cast<json::Int>(new_program_.size())};
  }

  // Lists the app folder so a test can see that no staged or leftover file remains besides the
  // program and, after an install, its .old copy.
  std::vector<std::string> AppFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.Join("app"))) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The served program says it is the offered version.
  ScopedEnv reported_{"KV_TEST_REPORTED_VERSION", "1.3.0"};
  TestSigner signer_;
  FakeReleaseHost host_;
  TempDir dir_;
  std::string program_;
  const std::string new_program_;
};

// "v1.2.10" is newer than "1.2.3" because the patch parts compare as numbers, 10 against 3. An
// offered manifest keeps its version text, leading "v" included.
TEST_F(UpdaterTest, CheckOffersOnlyANewerReleaseForThisPlatform) {
  struct Case {
    std::string name, version, files;
    bool offered;
  };
  const Case cases[] = {
      {"newer", "v1.2.10", AssetEntry(), true},
      {"same", "1.2.3", AssetEntry(), false},
      {"downgrade", "1.2.2", AssetEntry(), false},
      {"other platform only", "1.3.0", AssetEntry("windows-amd64"), false},
  };
  for (const auto& c : cases) {
    Publish(ManifestText(c.version, c.files));
    // A fresh Updater is made for each case, so no state carries over between cases.
    auto offer = Updater(Options()).Check(Context::Background());
    ASSERT_TRUE(offer.ok()) << c.name << ": " << offer.error().Text();
    EXPECT_EQ(offer->has_value(), c.offered) << c.name;
    if (*offer) {
      EXPECT_EQ((*offer)->version, c.version);
    }
  }
}

// "dev" and "1.2" both fail ParseVersion; "1.2" has only two parts.
TEST_F(UpdaterTest, UpdatesAreOffWithoutHostKeyOrReleaseVersion) {
  Publish(ManifestText("9.0.0", AssetEntry()));
  auto no_key = Options();
  no_key.settings.key.clear();
  auto no_host = Options();
  no_host.settings.release_host.clear();
  for (const auto& options : {no_key, no_host, Options("dev"), Options("1.2")}) {
    Updater updater(options);
    EXPECT_FALSE(updater.Enabled());
    auto offer = updater.Check(Context::Background());
    ASSERT_TRUE(offer.ok());
    EXPECT_FALSE(offer->has_value());
  }
  // Zero requests shows that Check returns before contacting the host when updates are off.
  EXPECT_EQ(host_.Requests("/releases/latest.json"), 0);
}

TEST_F(UpdaterTest, CheckFailures) {
  const std::string manifest = ManifestText("1.3.0", AssetEntry());
  struct Case {
    std::string name, manifest, signature, key, want;
  };
  // "AAAA" fails at DecodeKey before any request. The 1,025-byte signature is one byte over
  // kSignatureLimit, the padded manifest is over kManifestLimit, and the wrong signature comes
  // from a different, freshly made key.
  const Case cases[] = {
      {"bad key", manifest, signer_.Sign(manifest), "AAAA", "this build has a bad update key"},
      {"1,025-byte signature", manifest, std::string(1025, ' '), "",
       "update download is larger than expected"},
      {"manifest over 64 KiB", manifest + std::string(64 * 1024, ' '), "", "",
       "update download is larger than expected"},
      {"wrong signature", manifest, TestSigner().Sign(manifest), "",
       "update signature does not match: ignoring this update"},
  };
  for (const auto& c : cases) {
    host_.Put("/releases/latest.json", c.manifest);
    host_.Put("/releases/latest.json.sig", c.signature);
    auto options = Options();
    // An empty key field in a case means the signer's own key is kept.
    if (!c.key.empty()) options.settings.key = c.key;
    auto offer = Updater(options).Check(Context::Background());
    ASSERT_FALSE(offer.ok()) << c.name;
    EXPECT_EQ(offer.error().Text(), c.want) << c.name;
  }

  auto elsewhere = Options();
  // Nothing is served under this host path, so the manifest request gets a 404.
  elsewhere.settings.release_host = host_.url("/nothing-here");
  auto missing = Updater(elsewhere).Check(Context::Background());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().Text(), "update server answered 404 Not Found");

  auto plain = Options();
  plain.loopback_http = LoopbackHttp::kRefuse;
  auto refused = Updater(plain).Check(Context::Background());
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().Text().starts_with("update address is not https: ")) << refused.error().Text();
}

TEST_F(UpdaterTest, ApplyInstallsTheVerifiedProgram) {
  host_.Put("/download/program", new_program_);
  Updater updater(Options());
  auto applied = updater.Apply(Context::Background(), Offer(GoodAsset()), program_);
  ASSERT_TRUE(applied.ok()) << applied.error().Text();
  EXPECT_EQ(*ReadWholeFile(program_), new_program_);
  EXPECT_EQ(*ReadWholeFile(program_ + ".old"), "the running version");
  // The folder holds exactly the new program and the old one saved as .old.
  EXPECT_EQ(AppFiles(), (std::vector<std::string>{"korvel-companion", "korvel-companion.old"}));
}

TEST_F(UpdaterTest, ApplyRefusesBadAssetsAndLeavesTheProgram) {
  const std::string path = "/download/program";
  const std::string script = "#!/bin/sh\necho 1.3.0\n";
  // The short file is one byte under the manifest's size and the long one is one byte over it.
  host_.Put("/download/short", new_program_.substr(0, new_program_.size() - 1));
  host_.Put("/download/long", new_program_ + "x");
  std::string altered = new_program_;
  // Flipping the lowest bit of one middle byte keeps the size the same, so only the checksum can
  // catch it.
  altered[altered.size() / 2] ^= 1;
  host_.Put("/download/altered", altered);
  // The script's checksum and size are given correctly below, so only the program check can refuse
  // it.
  host_.Put("/download/script", script);
  host_.Put(path, new_program_);

  auto with = [&](auto change) {
    Asset asset = GoodAsset();
    change(asset);
    return asset;
  };
  // This is the correct digest in upper case, which Apply refuses because of its form.
  std::string upper = Sha256Hex(new_program_);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string name;
    Asset asset;
    std::string want;
    bool downloads;
  };
  // downloads is false for every case refused before a request: bad sizes, bad checksum forms,
  // another host and a file address.
  const Case cases[] = {
      {"size 0", with([](Asset& a) { a.size = 0; }), "update has a bad size", false},
      {"over 200 MiB", with([](Asset& a) { a.size = 200LL * 1024 * 1024 + 1; }), "update has a bad size", false},
      {"upper-case sha256", with([&](Asset& a) { a.sha256 = upper; }), "update has a bad checksum", false},
      {"63-digit sha256", with([](Asset& a) { a.sha256.pop_back(); }), "update has a bad checksum", false},
      {"truncated", with([&](Asset& a) { a.url = host_.url("/download/short"); }),
       "update download was cut short", true},
      {"longer", with([&](Asset& a) { a.url = host_.url("/download/long"); }),
       "update download is larger than expected", true},
      {"altered", with([&](Asset& a) { a.url = host_.url("/download/altered"); }),
       "update download doesn't match its checksum: not installed", true},
      {"not a program", with([&](Asset& a) {
         a.url = host_.url("/download/script");
         a.sha256 = Sha256Hex(script);
         a.size = static_cast<json::Int>(script.size());
       }),
       "the update is not a program for this computer", true},
      {"missing", with([&](Asset& a) { a.url = host_.url("/download/none"); }),
       "update server answered 404 Not Found", true},
      {"another host", with([](Asset& a) { a.url = "https://elsewhere.invalid/download/program"; }),
       "update download is on another host: \"https://elsewhere.invalid/download/program\"", false},
      {"file address", with([](Asset& a) { a.url = "file:///bin/sh"; }),
       "update address is not https: \"file:///bin/sh\"", false},
  };
  Updater updater(Options());
  for (const auto& c : cases) {
    // Only URLs on the fake host have request counters. served is the path part, for example
    // "/download/short".
    const bool ours = c.asset.url.starts_with(host_.url());
    const std::string served = ours ? c.asset.url.substr(host_.url().size()) : "";
    const int before = host_.Requests(served);
    auto applied = updater.Apply(Context::Background(), Offer(c.asset), program_);
    ASSERT_FALSE(applied.ok()) << c.name;
    EXPECT_EQ(applied.error().Text(), c.want) << c.name;
    if (ours) {
      // A case that reached the request made exactly one; one refused earlier made none.
      EXPECT_EQ(host_.Requests(served) - before, c.downloads ? 1 : 0) << c.name;
    }
    // Whatever the refusal, the running program keeps its contents and nothing else is left in the
    // folder.
    EXPECT_EQ(*ReadWholeFile(program_), "the running version") << c.name;
    EXPECT_EQ(AppFiles(), std::vector<std::string>{"korvel-companion"}) << c.name;
  }

  // A manifest that lists only another platform's asset.
  Manifest other_only{.version = "1.3.0"};
  other_only.files["windows-amd64"] = GoodAsset();
  auto no_entry = updater.Apply(Context::Background(), other_only, program_);
  ASSERT_FALSE(no_entry.ok());
  EXPECT_EQ(no_entry.error().Text(), "no download for this computer in this release");

  // The program's folder doesn't exist, so creating the staged file fails before any download.
  auto nowhere = updater.Apply(Context::Background(), Offer(GoodAsset()), dir_.Join("gone") + "/korvel-companion");
  ASSERT_FALSE(nowhere.ok());
  EXPECT_TRUE(nowhere.error().Text().starts_with("can't write next to the program (")) << nowhere.error().Text();
}

// KV_TEST_REPORTED_VERSION decides what the served test program prints for "-version"; without it
// the program exits with status 1.
TEST_F(UpdaterTest, ApplyRunsTheNewProgramBeforeItReplacesAnything) {
  host_.Put("/download/program", new_program_);
  struct Case {
    std::string name;
    const char* reported;  // what the new program says; nullptr: it fails to start
    std::string want;
  };
  const Case cases[] = {
      {"older version inside", "1.2.9", "the update says it is version \"1.2.9\", not 1.3.0: not installed"},
      {"no version", "", "the update says it is version \"\", not 1.3.0: not installed"},
      {"fails to start", nullptr, "the update does not start on this computer: "},
  };
  Updater updater(Options());
  for (const auto& c : cases) {
    // In the nullptr case the test program finds no variable, exits 1, and the check reports that
    // it does not start.
    ScopedEnv reported("KV_TEST_REPORTED_VERSION", c.reported);
    auto applied = updater.Apply(Context::Background(), Offer(GoodAsset()), program_);
    ASSERT_FALSE(applied.ok()) << c.name;
    EXPECT_TRUE(applied.error().Text().starts_with(c.want)) << c.name << ": " << applied.error().Text();
    EXPECT_EQ(*ReadWholeFile(program_), "the running version") << c.name;
    EXPECT_EQ(AppFiles(), std::vector<std::string>{"korvel-companion"}) << c.name;
  }
  // A manifest's leading "v" names the same version.
  Manifest with_v = Offer(GoodAsset());
  with_v.version = "v1.3.0";
  // "v1.3.0" is accepted against the program's report of "1.3.0".
  auto applied = updater.Apply(Context::Background(), with_v, program_);
  ASSERT_TRUE(applied.ok()) << applied.error().Text();
  EXPECT_EQ(*ReadWholeFile(program_), new_program_);
}

TEST_F(UpdaterTest, SecondInstallWhileOneRunsIsRefused) {
  host_.Put("/download/program", new_program_);
  Updater updater(Options());
  // Hold pauses the host on /download/program; arrived becomes ready once the first request
  // reaches it, so the first Apply is mid-download with its flag set.
  auto arrived = host_.Hold("/download/program");
  auto first = std::async(std::launch::async, [&] {
    return updater.Apply(Context::Background(), Offer(GoodAsset()), program_);
  });
  arrived.wait();
  // This call runs while the first is held and returns at once.
  auto second = updater.Apply(Context::Background(), Offer(GoodAsset()), program_);
  // The host is opened only after the second call has returned, so the refusal can't race the
  // first Apply finishing.
  host_.Open();
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().Text(), "already updating");
  // The first Apply still completes, because the refused call did not clear its flag.
  auto done = first.get();
  ASSERT_TRUE(done.ok()) << done.error().Text();
  EXPECT_EQ(*ReadWholeFile(program_), new_program_);
}

}  // namespace
}  // namespace kv::update

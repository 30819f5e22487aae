/*
 * Tests Verify and DecodeKey against manifests and keys made by TestSigner. A signature must be
 * the signer's key over exactly the given bytes, in standard Base64 of 64 bytes, and the signed
 * bytes must parse to a manifest with a valid release version. Each refusal is checked by its
 * exact error text, except damaged JSON, where only the prefix is fixed.
 */
#include "update/manifest.h"

#include <gtest/gtest.h>

#include "update/test_release.h"

namespace kv::update {
namespace {

using testing::Base64;
using testing::TestSigner;

// The exact bytes that are signed; any one-byte change to them must make the signature fail.
constexpr std::string_view kManifest =
    R"({"version":"v1.4.0","notes":"Faster route map.","addon":"1.4.0",)"
    R"("files":{"linux-amd64":{"url":"https://releases.example/k","sha256":")"
    R"(0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef","size":1234}}})";

TEST(ManifestTest, VerifiesASignedManifest) {
  TestSigner signer;
  // White space and line ends around the Base64 signature are ignored.
  auto manifest = Verify(kManifest, "  \n" + signer.Sign(kManifest) + "\r\n", signer.Key());
  ASSERT_TRUE(manifest.ok()) << manifest.error().Text();
  EXPECT_EQ(manifest->version, "v1.4.0");
  EXPECT_EQ(manifest->notes, "Faster route map.");
  EXPECT_EQ(manifest->addon, "1.4.0");
  ASSERT_TRUE(manifest->files.contains("linux-amd64"));
  EXPECT_EQ(manifest->files.at("linux-amd64").size, 1234);
}

TEST(ManifestTest, RefusesBadSignaturesAndBadContent) {
  TestSigner signer;
  TestSigner stranger;
  // RawSign gives the 64 signature bytes before Base64, so cases can cut or extend them and
  // re-encode them.
  const std::string good = signer.RawSign(kManifest);
  std::string changed(kManifest);
  // Turns the size 1234 into 2234: still valid JSON, but no longer the signed bytes.
  changed[changed.find("1234")] = '2';
  const std::string bad_json = R"({"version":"1.0.0","files":)";
  // A version with only two parts, so it fails the version check after the signature has passed.
  const std::string no_version = R"({"version":"1.2","files":{}})";
  const std::string huge_version = R"({"version":"99999999999999999999.0.0","files":{}})";
  struct Case {
    std::string name, bytes, signature, want;
  };
  // Every case has the right key's Key(), so only the signature text or the bytes differ.
  const Case cases[] = {
      {"wrong key", std::string(kManifest), stranger.Sign(kManifest),
       "update signature does not match: ignoring this update"},
      {"63 bytes", std::string(kManifest), Base64(good.substr(0, 63)), "update signature is malformed"},
      {"65 bytes", std::string(kManifest), Base64(good + "x"), "update signature is malformed"},
      {"not Base64", std::string(kManifest), "not base64 at all!", "update signature is malformed"},
      {"URL-safe alphabet", std::string(kManifest), "-_" + Base64(good).substr(2),
       "update signature is malformed"},
      {"empty", std::string(kManifest), "", "update signature is malformed"},
      {"one byte changed", changed, Base64(good),
       "update signature does not match: ignoring this update"},
      {"two parts", no_version, signer.Sign(no_version), "update manifest has a bad version \"1.2\""},
      {"too large", huge_version, signer.Sign(huge_version),
       "update manifest has a bad version \"99999999999999999999.0.0\""},
  };
  for (const auto& c : cases) {
    auto got = Verify(c.bytes, c.signature, signer.Key());
    ASSERT_FALSE(got.ok()) << c.name;
    EXPECT_EQ(got.error().Text(), c.want) << c.name;
  }
  // The broken JSON is properly signed, so the failure can only come from parsing.
  auto damaged = Verify(bad_json, signer.Sign(bad_json), signer.Key());
  ASSERT_FALSE(damaged.ok());
  EXPECT_TRUE(damaged.error().Text().starts_with("update manifest is damaged: ")) << damaged.error().Text();
}

TEST(ManifestTest, KeyMustBeBase64OfThirtyTwoBytes) {
  TestSigner signer;
  ASSERT_TRUE(DecodeKey(signer.KeyText()).ok());
  EXPECT_EQ(*DecodeKey(signer.KeyText()), signer.Key());
  // Empty text, 31 or 33 bytes, an extra padding character, and text outside the Base64 alphabet
  // must all give the same error.
  for (const std::string& bad : {std::string(), Base64(std::string(31, 'k')), Base64(std::string(33, 'k')),
                                signer.KeyText() + "=", std::string("%%%%")}) {
    auto got = DecodeKey(bad);
    ASSERT_FALSE(got.ok()) << bad;
    EXPECT_EQ(got.error().Text(), "this build has a bad update key");
  }
}

}  // namespace
}  // namespace kv::update

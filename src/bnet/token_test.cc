/*
 * Tests the token helpers, the bounding of outside text and the escaping of the sign-in page.
 */
#include "bnet/token.h"

#include <gtest/gtest.h>

#include "bnet/errors.h"
#include "bnet/page.h"

namespace kv::bnet {
namespace {

TEST(TokenTest, UsableOnlyWithMoreThanAMinuteLeft) {
  const SystemTime now = std::chrono::system_clock::now();
  // 61 seconds left passes and 60 does not: the margin must be exceeded, not just met.
  EXPECT_TRUE(Usable({"t", now + std::chrono::seconds(61)}, now));
  EXPECT_FALSE(Usable({"t", now + std::chrono::seconds(60)}, now));
  EXPECT_FALSE(Usable({"t", now + std::chrono::seconds(59)}, now));
  EXPECT_FALSE(Usable({"", now + std::chrono::hours(1)}, now));
}

TEST(TokenTest, ChallengeIsUnpaddedUrlSafeSha256) {
  // The example verifier of RFC 7636, appendix B.
  EXPECT_EQ(Challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  EXPECT_EQ(RandomHex(16).size(), 32u);
  // Two 32-byte draws that differ is the only check on randomness.
  EXPECT_NE(RandomHex(32), RandomHex(32));
}

TEST(TokenTest, FormEncodingSortsKeys) {
  EXPECT_EQ(FormEncode({{"state", "a b"}, {"client_id", "x&y=z"}}),
            "client_id=x%26y%3Dz&state=a+b");
}

TEST(TokenTest, OutsideTextIsTrimmedAndCutOnACharacterBoundary) {
  EXPECT_EQ(OutsideText("  short \n"), "short");
  const std::string long_text = std::string(299, 'a') + "é" + std::string(50, 'b');
  const std::string cut = OutsideText(long_text);
  // The two-byte character would end past byte 300, so it is dropped whole and only the 299 'a's
  // remain.
  EXPECT_EQ(cut, std::string(299, 'a'));
  EXPECT_LE(OutsideText(std::string(5000, 'x')).size(), kMaxOutsideText);
}

TEST(TokenTest, PageEscapesItsMessage) {
  const std::string page = SignInPage("<script>alert('x')</script> & \"q\"");
  // Angle brackets, quotes and the ampersand come out as entities, and no raw script tag remains.
  EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &#34;q&#34;"),
            std::string::npos);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_NE(page.find("<title>Wayloom Companion</title>"), std::string::npos);
}

}  // namespace
}  // namespace kv::bnet

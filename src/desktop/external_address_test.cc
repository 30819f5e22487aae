/*
 * Runs a table of addresses through OpenExternal and checks that exactly the accepted ones reach
 * the opener, once and unchanged; a second test pins the length limit at its edge.
 */
#include "desktop/external_address.h"

#include <gtest/gtest.h>

#include <vector>

namespace kv::desktop {
namespace {

TEST(OpenExternalTest, OnlyWebAddressesReachTheOpener) {
  struct Case {
    const char* name;
    std::string text;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"https", "https://wayloom.gg/guide?page=2#top", true},
      {"http", "http://example.com", true},
      {"scheme in capitals", "HTTPS://example.com/", true},
      {"user and port", "https://user@example.com:8443/x", true},
      {"IPv6 host", "http://[::1]:8080/", true},
      {"mail", "mailto:someone@example.com", false},
      {"file", "file:///etc/passwd", false},
      {"script", "javascript:alert(1)", false},
      {"script in capitals", "JavaScript:alert(1)", false},
      {"data", "data:text/html,<b>hi</b>", false},
      {"junk", "not an address", false},
      {"empty", "", false},
      {"scheme only", "https:", false},
      {"no host", "https:///path", false},
      {"user but no host", "https://user@/path", false},
      {"relative", "//example.com/x", false},
      {"scheme lookalike", "xhttps://example.com", false},
      {"space inside", "https://example.com/a b", false},
      {"new line inside", "https://example.com/\n-x", false},
      {"tab inside", "https://example.com/\t", false},
      {"delete character", "https://example.com/\x7f", false},
      {"unclosed IPv6 host", "http://[::1/", false},
      {"one megabyte", "https://example.com/" + std::string(1 << 20, 'a'), false},
      {"just over the limit", "https://example.com/" + std::string(kMaxExternalAddress, 'a'), false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> opened;
    OpenExternal(c.text, [&](const std::string& url) { opened.push_back(url); });
    if (c.opens) {
      // Comparing the whole vector checks that the opener ran once and got the text unchanged.
      EXPECT_EQ(opened, std::vector<std::string>{c.text}) << c.name;
    } else {
      EXPECT_TRUE(opened.empty()) << c.name;
    }
  }
}

TEST(OpenExternalTest, LongestAcceptedAddress) {
  const std::string prefix = "https://example.com/";
  // The prefix is 20 bytes, so `longest` is exactly kMaxExternalAddress (16384) bytes and passes;
  // one more byte fails, as does the table's case of 20 + 16384 bytes.
  const std::string longest = prefix + std::string(kMaxExternalAddress - prefix.size(), 'a');
  EXPECT_TRUE(IsExternalWebAddress(longest));
  EXPECT_FALSE(IsExternalWebAddress(longest + "a"));
}

}  // namespace
}  // namespace kv::desktop

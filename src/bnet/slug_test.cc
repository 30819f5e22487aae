/*
 * Checks slug building, slug validity, and the conversions between slugs and profile paths in both
 * forms. Also checks the image-address rule that allows only listed domains and their subdomains
 * over https. Cases are tables run in a loop, and each failure prints its input.
 */
#include "bnet/slug.h"

#include <gtest/gtest.h>

#include "bnet/image_url.h"

namespace kv::bnet {
namespace {

TEST(SlugTest, MadeFromNameAndSurname) {
  struct Case {
    std::string name, surname;
    SlugForm form;
    std::string want;
  };
  // A digit, a blank inside a segment-form surname or a missing name each gives an empty slug. The
  // realm form turns blanks into hyphens and drops apostrophes but still refuses a digit.
  const Case cases[] = {
      {"Thrall", "", SlugForm::kSegment, "thrall"},
      {"  Thrall ", " Whitemane ", SlugForm::kSegment, "thrall-whitemane"},
      {"Thrall2", "", SlugForm::kSegment, ""},
      {"", "Whitemane", SlugForm::kSegment, ""},
      {"Thrall", "White mane", SlugForm::kSegment, ""},
      {"Ærïn", "", SlugForm::kSegment, "ærïn"},
      {"Thrall", "Crusader Strike", SlugForm::kRealmName, "thrall-crusader-strike"},
      {"Thrall", "Zul'jin", SlugForm::kRealmName, "thrall-zuljin"},
      {"Thrall", "Realm 9", SlugForm::kRealmName, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Slug(c.name, c.surname, c.form), c.want) << c.name << " / " << c.surname;
  }
}

TEST(SlugTest, ValidSlugRefusesUpperCaseLongAndOddText) {
  EXPECT_TRUE(ValidSlug("thrall-whitemane"));
  // 64 bytes is the longest accepted slug and 65 the shortest refused.
  EXPECT_TRUE(ValidSlug(std::string(64, 'a')));
  EXPECT_FALSE(ValidSlug(std::string(65, 'a')));
  // ValidSlug does not trim, so a trailing newline fails just as a slash, a percent sign or a
  // digit does.
  for (const char* bad : {"", "Thrall", "thrall/whitemane", "thrall%2F", "th rall", "thrall1", "..",
                          "thrall\n"}) {
    EXPECT_FALSE(ValidSlug(bad)) << bad;
  }
}

TEST(SlugTest, PathsBothWays) {
  EXPECT_EQ(SlugPath("thrall-crusader-strike", SlugForm::kRealmName), "crusader-strike/thrall");
  EXPECT_EQ(SlugPath("thrall-whitemane", SlugForm::kSegment), "thrall-whitemane");
  // Non-ASCII bytes are percent-encoded in upper-case hex, and the realm form puts the realm
  // first.
  EXPECT_EQ(SlugPath("ærïn-whitemane", SlugForm::kRealmName), "whitemane/%C3%A6r%C3%AFn");
  EXPECT_EQ(SlugPath("thrall", SlugForm::kRealmName), "");  // no realm
  EXPECT_EQ(SlugPath("Thrall-x", SlugForm::kRealmName), "");

  EXPECT_EQ(SlugFromPath("crusader-strike/thrall", SlugForm::kRealmName),
            "thrall-crusader-strike");
  EXPECT_EQ(SlugFromPath("/whitemane/%C3%A6r%C3%AFn/", SlugForm::kRealmName), "ærïn-whitemane");
  // A realm-form path must hold exactly one slash once its outer slashes are stripped.
  EXPECT_EQ(SlugFromPath("whitemane/thrall/extra", SlugForm::kRealmName), "");
  EXPECT_EQ(SlugFromPath("Thrall-Whitemane/", SlugForm::kSegment), "thrall-whitemane");
  // In the segment form an inner slash stays in the slug and makes it invalid.
  EXPECT_EQ(SlugFromPath("thrall/whitemane", SlugForm::kSegment), "");
}

TEST(ImageUrlTest, OnlyThePublishersHostsOverHttpsWithoutPortOrUser) {
  Endpoints e = BuiltInEndpoints();
  e.image_domains = {"worldofwarcraft.com", "blizzard.com", "battle.net"};
  e.image_scheme = "https";
  e.image_port = 0;
  struct Case {
    const char* address;
    bool allowed;
  };
  // These are refused: an explicit port (even 443), user info, plain http, a host that only starts
  // or ends with an allowed name, IP literals, a trailing dot, a scheme-relative address and
  // non-addresses. Host letter case does not matter.
  const Case cases[] = {
      {"https://render.worldofwarcraft.com/classic1x-us/icons/56/inv_sword_04.jpg", true},
      {"https://worldofwarcraft.com/a.jpg", true},
      {"https://RENDER.Blizzard.com/a.jpg", true},
      {"https://x.battle.net/a.png", true},
      {"https://render.worldofwarcraft.com:443/a.jpg", false},
      {"https://user@render.worldofwarcraft.com/a.jpg", false},
      {"https://render.worldofwarcraft.com@evil.example/a.jpg", false},
      {"http://render.worldofwarcraft.com/a.jpg", false},
      {"https://evilworldofwarcraft.com/a.jpg", false},
      {"https://worldofwarcraft.com.evil.example/a.jpg", false},
      {"https://93.184.216.34/a.jpg", false},
      {"https://[::1]/a.jpg", false},
      {"https://render.worldofwarcraft.com./a.jpg", false},
      {"//render.worldofwarcraft.com/a.jpg", false},
      {"not a url", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(AllowedImageURL(c.address, e), c.allowed) << c.address;
}

TEST(ImageUrlTest, RedirectTargetsResolveAgainstTheAddressAndPassTheSameRule) {
  Endpoints e = BuiltInEndpoints();
  e.image_domains = {"worldofwarcraft.com"};
  const std::string base = "https://render.worldofwarcraft.com/icons/a.jpg";
  // A relative redirect target is resolved against the base address before the same check runs.
  EXPECT_EQ(CheckedImageURL("/icons/b.jpg", e, base).value_or(""),
            "https://render.worldofwarcraft.com/icons/b.jpg");
  EXPECT_FALSE(CheckedImageURL("https://evil.example/b.jpg", e, base));
  EXPECT_FALSE(CheckedImageURL("http://render.worldofwarcraft.com/b.jpg", e, base));
}

}  // namespace
}  // namespace kv::bnet

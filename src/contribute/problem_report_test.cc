/*
 * Tests the screenshot check against a table of good and bad data, the character count of
 * descriptions, and SendProblemReport against a scripted fake service. The service cases cover 2xx
 * ids, a Moved reply, an error text with a newline, an over-long id, an oversized reply and an
 * HTML body. Each of these yields an answer rather than a failure. Only a refused address and a
 * reply slower than the caller's deadline make the send fail.
 */
#include "contribute/problem_report.h"

#include <sodium.h>

#include <gtest/gtest.h>

#include "support/fake_maker_service.h"

namespace kv::contribute {
namespace {

using namespace std::chrono_literals;

// Standard padded Base64 via libsodium; the encoded length includes a trailing NUL, which is
// popped.
std::string Base64(const std::string& bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();
  return out;
}

const std::string kPng = "\x89PNG\r\n\x1a\n";

TEST(ProblemReportTest, ScreenshotsAreDecodedAndChecked) {
  const std::string png = kPng + "rest";
  // Exactly kMaxScreenshotBytes once decoded, the largest picture accepted; one byte more is
  // refused as too big.
  const std::string exactly = kPng + std::string(kMaxScreenshotBytes - kPng.size(), 'x');
  const struct {
    std::string name;
    std::string data;
    std::string want_name;  // "" when refused
    std::string want_error;
  } kCases[] = {
      {"C:\\Users\\Ann\\Desktop\\bug.PNG", Base64(png), "screenshot.png", ""},
      {"x.jpg", "data:image/jpeg;base64," + Base64("\xFF\xD8\xFF\xE0jfif"), "screenshot.jpg", ""},
      {"x", Base64(std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)), "screenshot.webp", ""},
      {"x.png", "not base64!!", "", "that screenshot couldn't be read: pick it again"},
      {"x.png", Base64(png + "x") + Base64(png + "x"), "", "that screenshot couldn't be read: pick it again"},
      {"x.png", Base64("GIF89a"), "", "that screenshot isn't a PNG, JPEG or WebP picture: pick another one"},
      {"x.png", Base64(exactly), "screenshot.png", ""},
      {"x.png", Base64(exactly + "y"), "", "that screenshot is too big: pick one under 4 MB"},
  };
  // The first case shows that the player's file name is ignored. The fifth joins two padded
  // encodings, and padding inside the data is refused as unreadable.
  for (const auto& c : kCases) {
    auto got = CheckScreenshot({c.name, c.data});
    if (c.want_name.empty()) {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().Text(), c.want_error);
    } else {
      ASSERT_TRUE(got.ok()) << got.error().Text();
      EXPECT_EQ(got->name, c.want_name);
    }
  }
  // The data-URL prefix is taken off the returned data as well.
  EXPECT_EQ(CheckScreenshot({"a.png", "data:image/png;base64," + Base64(png)})->data, Base64(png));
}

TEST(ProblemReportTest, DescriptionsCountCharactersNotBytes) {
  // Trimmed, this is four characters, one short.
  EXPECT_FALSE(Described("  abcd  "));
  EXPECT_TRUE(Described("abcde"));
  EXPECT_TRUE(Described("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"));  // five two-byte letters
  EXPECT_FALSE(Described("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"));
}

TEST(ProblemReportTest, TheServiceAnswerIsTakenCarefully) {
  testing::FakeMakerService service;
  const struct {
    testing::Scripted reply;
    bool received;
    std::string id;
    std::string error;
  } kCases[] = {
      {testing::FakeMakerService::IssueId(201, "WL-7"), true, "WL-7", ""},
      {testing::FakeMakerService::IssueId(200, "WL-8"), true, "WL-8", ""},
      {testing::FakeMakerService::Moved(), false, "", ""},
      {testing::FakeMakerService::IssueError(503, "down\nfor <b>maintenance</b>"), false, "",
       "down for <b>maintenance</b>"},
      {testing::FakeMakerService::IssueId(201, std::string(500, 'x') + "\x01"), true, std::string(61, 'x') + "...",
       ""},
      {testing::FakeMakerService::Oversized(), false, "", ""},
      {{.status = 200, .body = "<html>ok</html>", .content_type = "text/html"}, false, "", ""},
  };
  // One send per queued case; each must still give an answer, because the service did reply.
  for (const auto& c : kCases) {
    service.Enqueue(c.reply);
    auto answer = SendProblemReport(Context::Background(), service.url(), "{}", "1.2.3");
    ASSERT_TRUE(answer.ok()) << answer.error().Text();
    EXPECT_EQ(answer->Received(), c.received) << c.reply.body.substr(0, 40);
    EXPECT_EQ(answer->id, c.id);
    EXPECT_EQ(answer->error, c.error);
  }
  // The last request belongs to the last case; its User-Agent carries the version passed in.
  EXPECT_EQ(service.LastRequest().Header("User-Agent"), "WayloomCompanion/1.2.3");
}

TEST(ProblemReportTest, UnreachableAndSilentServicesFail) {
  // A refused connection fails the send rather than giving an answer.
  EXPECT_FALSE(SendProblemReport(Context::Background(), testing::RefusingAddress(), "{}", "1").ok());
  testing::FakeMakerService service;
  service.Enqueue({.status = 201, .body = "{\"id\":\"late\"}", .delay = 5s});
  // The reply comes after 5 s while the caller's context allows 200 ms, so the context ends the
  // send first.
  EXPECT_FALSE(SendProblemReport(Context::Background().WithTimeout(200ms), service.url(), "{}", "1").ok());
}

}  // namespace
}  // namespace kv::contribute

/*
 * Tests Compat against a local fake of the chat-completions service. The tests cover the request
 * body each vendor gets, how a structured answer is read, how failing statuses and transport
 * errors become user sentences, the size caps on replies, the model-list check, and ContentText.
 * Each test queues scripted replies on the fake, then inspects the returned result and the last
 * request the fake received. Providers are built with the fake's address, so no real vendor
 * address is contacted.
 */
#include "advisor/compat.h"

#include <chrono>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "advisor/advice.h"
#include "base/http_client.h"
#include "support/fake_openai.h"

namespace kv::advisor {
namespace {

using json::Json;
using testing::FakeOpenAI;
using testing::Scripted;
using ::testing::HasSubstr;

// The advice the fake returns as completion content; its empty "answer" string is read as no
// answer at all, as the first test checks.
constexpr char kAdvice[] =
    R"({"headline":"Grind boars","steps":[{"kind":"farm","text":"Kill boars","detail":"",)"
    R"("questIDs":[]}],"tips":[],"skips":[],"answer":""})";

// Only name and level are set, enough for the advise message the tests compare against.
contract::Snapshot TestSnapshot() {
  contract::Snapshot snapshot;
  snapshot.character.name = "Jaina";
  snapshot.character.level = 12;
  return snapshot;
}

class CompatTest : public ::testing::Test {
 protected:
  // The base "/v1/" loses its trailing slash in NewCompat, so request paths come out as
  // "/v1/chat/completions" and "/v1/models".
  std::shared_ptr<Compat> Make(const Vendor& vendor, std::string model, std::string effort = "low") {
    return NewCompat(vendor, "sk-proj-test", std::move(model), std::move(effort), fake_.url("/v1/"));
  }
  std::shared_ptr<Compat> OpenAI() { return Make(OpenAIVendor(), "gpt-5-mini"); }
  std::shared_ptr<Compat> Mistral() { return Make(MistralVendor(), "mistral-medium-latest"); }
  // The hosted vendor takes the fake's address itself rather than as a base_url override, and an
  // account token in place of a key.
  std::shared_ptr<Compat> Hosted() {
    return NewCompat(HostedVendor(fake_.url("/ai/openai/v1")), "account-token", "gpt-5-mini", "high");
  }

  FakeOpenAI fake_;
};

TEST_F(CompatTest, SendsAStructuredChatCompletion) {
  fake_.Enqueue(Scripted{200, FakeOpenAI::Completion(kAdvice)});
  const contract::Snapshot snapshot = TestSnapshot();
  auto inbox = OpenAI()->Advise(Context::Background(), snapshot);
  ASSERT_TRUE(inbox.ok()) << inbox.error().Detail();
  EXPECT_EQ(inbox->headline, "Grind boars");
  EXPECT_FALSE(inbox->answer.has_value());

  const auto request = fake_.LastRequest();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/v1/chat/completions");
  EXPECT_EQ(request.Header("Authorization"), "Bearer sk-proj-test");
  EXPECT_EQ(request.Header("Content-Type"), "application/json");
  const Json body = request.Json();
  EXPECT_EQ(body["model"], "gpt-5-mini");
  // The system prompt comes first, then the one user message built from the snapshot, with nothing
  // else in between.
  EXPECT_EQ(body["messages"],
            Json::array({{{"role", "system"}, {"content", AdviceSystemPrompt()}},
                         {{"role", "user"}, {"content", adviseMessage(snapshot)}}}));
  // OpenAI takes the output limit under max_completion_tokens; the Mistral cases below expect
  // max_tokens instead.
  EXPECT_EQ(body["max_completion_tokens"], 16000);
  EXPECT_EQ(body["response_format"],
            Json({{"type", "json_schema"},
                  {"json_schema", {{"name", "advice"}, {"schema", adviceSchema()}, {"strict", true}}}}));
  // The effort given to Make, "low" by default, goes through unchanged for a gpt-5 model.
  EXPECT_EQ(body["reasoning_effort"], "low");
  // A structured Advise call is not streamed, so the field is left out entirely rather than sent
  // as false.
  EXPECT_FALSE(body.contains("stream"));
  EXPECT_FALSE(body.contains("max_tokens"));
}

TEST_F(CompatTest, RequestFieldsFollowTheVendor) {
  struct Case {
    Vendor vendor;
    std::string model;
    std::string effort;
    bool want_effort;
  };
  // Effort is expected only with a non-empty effort on OpenAI reasoning models and on the hosted
  // route; never on gpt-4.1 and never on Mistral, not even for a model named "o-mistral".
  const Case cases[] = {
      {OpenAIVendor(), "gpt-5-mini", "low", true},
      {OpenAIVendor(), "gpt-5", "high", true},
      {OpenAIVendor(), "o4-mini", "medium", true},
      {OpenAIVendor(), "gpt-4.1", "medium", false},
      {OpenAIVendor(), "gpt-5-mini", "", false},
      {MistralVendor(), "mistral-medium-latest", "low", false},
      {MistralVendor(), "o-mistral", "low", false},
      {HostedVendor("http://coach/ai/openai/v1"), "gpt-5-mini", "high", true},
  };
  const OutputSchema output{"review", Json{{"type", "object"}}};
  for (const Case& c : cases) {
    // Built directly rather than through NewCompat, since Request needs neither an address nor
    // shared ownership.
    Compat compat(c.vendor, "k", c.model, c.effort);
    // Three messages plus the system prompt make four; the check on index 2 shows that roles and
    // order are kept.
    const Json body = compat.Request("sys", {{"user", "hi"}, {"assistant", "yo"}, {"user", "more"}},
                                     &output, true);
    EXPECT_EQ(body.contains("reasoning_effort"), c.want_effort) << c.vendor.Name << " " << c.model;
    if (c.want_effort) {
      EXPECT_EQ(body["reasoning_effort"], c.effort);
    }
    const bool mistral = c.vendor.ID == "mistral";
    EXPECT_EQ(body[mistral ? "max_tokens" : "max_completion_tokens"], 16000);
    EXPECT_FALSE(body.contains(mistral ? "max_completion_tokens" : "max_tokens"));
    EXPECT_EQ(body["stream"], true);
    EXPECT_EQ(body["response_format"]["json_schema"]["name"], "review");
    ASSERT_EQ(body["messages"].size(), 4u);
    EXPECT_EQ(body["messages"][0], Json({{"role", "system"}, {"content", "sys"}}));
    EXPECT_EQ(body["messages"][2], Json({{"role", "assistant"}, {"content", "yo"}}));
  }
  // With no output schema and no streaming, neither response_format nor stream is sent.
  const Json plain = OpenAI()->Request("sys", {{"user", "hi"}}, nullptr, false);
  EXPECT_FALSE(plain.contains("response_format"));
  EXPECT_FALSE(plain.contains("stream"));
}

TEST_F(CompatTest, ReadsTheFirstChoice) {
  // Split at byte 30, each half is malformed JSON on its own and parses only once joined again.
  const std::string half = std::string(kAdvice).substr(0, 30);
  const std::string rest = std::string(kAdvice).substr(30);
  // A Mistral reasoning reply: a thinking piece whose nested "hmm" must be left out, or the joined
  // text would not parse, then the two text halves in order.
  const Json mistral_pieces = Json::array(
      {{{"type", "thinking"}, {"thinking", Json::array({{{"type", "text"}, {"text", "hmm"}}})}},
       {{"type", "text"}, {"text", half}},
       {{"type", "text"}, {"text", rest}}});
  struct Case {
    std::string name;
    std::string body;
    std::string want_error;  // empty: advice
  };
  // A refusal wins over any finish reason, including length; "length" and "model_length" mean cut
  // off; anything that does not parse as the advice JSON is incomplete, whether null content,
  // prose around it, half an object, no choices or a non-JSON body.
  const Case cases[] = {
      {"content string", FakeOpenAI::Completion(kAdvice), ""},
      {"mistral pieces", FakeOpenAI::Completion(mistral_pieces), ""},
      {"refusal", FakeOpenAI::Completion(nullptr, "stop", "I can't help with that."), std::string(kDeclined)},
      {"refusal beats length", FakeOpenAI::Completion(nullptr, "length", "No."), std::string(kDeclined)},
      {"cut off", FakeOpenAI::Completion(half, "length"), std::string(kCutOff)},
      {"mistral model length", FakeOpenAI::Completion(half, "model_length"), std::string(kCutOff)},
      {"null content", FakeOpenAI::Completion(nullptr), std::string(kIncomplete)},
      {"wrapped in prose", FakeOpenAI::Completion(std::string("Plan: ") + kAdvice), std::string(kIncomplete)},
      {"malformed", FakeOpenAI::Completion(half), std::string(kIncomplete)},
      {"no choices", R"({"id":"x","object":"chat.completion","choices":[]})", std::string(kIncomplete)},
      {"not JSON", "upstream connect error", std::string(kIncomplete)},
  };
  for (const Case& c : cases) {
    fake_.Enqueue(Scripted{200, c.body});
    auto inbox = Mistral()->Advise(Context::Background(), TestSnapshot());
    if (c.want_error.empty()) {
      ASSERT_TRUE(inbox.ok()) << c.name << ": " << inbox.error().Detail();
      EXPECT_EQ(inbox->headline, "Grind boars");
    } else {
      ASSERT_FALSE(inbox.ok()) << c.name;
      // Every failure here is a user error whose text is exactly one of the shared sentences.
      EXPECT_TRUE(inbox.error().IsUser()) << c.name;
      EXPECT_EQ(inbox.error().Text(), c.want_error) << c.name;
    }
  }
}

TEST_F(CompatTest, MapsErrorStatusesToSentences) {
  struct Case {
    std::string vendor;  // "openai", "mistral" or "hosted"
    Scripted reply;
    std::string want;
    std::string want_cause;
  };
  // Rejected key on 401 and 403; out of credit on 402 or the insufficient_quota code; otherwise
  // rate limited on 429; model unavailable on model_not_found or a 400 about reasoning_effort;
  // busy from 500; else the generic sentence. The cause carries the vendor name, status and the
  // service's message, empty when none is found, as with Mistral's "detail". Hosted replies below
  // 500 show their own message, falling back to the key sentence when the body has none.
  const Case cases[] = {
      {"openai", FakeOpenAI::Error(401, "Incorrect API key provided: sk-proj-****test.", "invalid_request_error", "invalid_api_key"),
       "Your OpenAI API key was rejected. Check it in Settings.",
       "OpenAI 401: Incorrect API key provided: sk-proj-****test."},
      {"mistral", Scripted{401, R"({"detail":"Unauthorized"})"},
       "Your Mistral API key was rejected. Check it in Settings.", "Mistral 401: "},
      {"mistral", Scripted{401, R"({"message":"Unauthorized","request_id":"abc"})"},
       "Your Mistral API key was rejected. Check it in Settings.", "Mistral 401: Unauthorized"},
      {"openai", FakeOpenAI::Error(403, "Country, region, or territory not supported", "request_forbidden"),
       "Your OpenAI API key was rejected. Check it in Settings.", ""},
      {"openai", FakeOpenAI::Error(429, "You exceeded your current quota, please check your plan and billing details.", "insufficient_quota", "insufficient_quota"),
       "Your OpenAI account is out of credit or over its limit.", ""},
      {"openai", FakeOpenAI::Error(402, "", "billing"), "Your OpenAI account is out of credit or over its limit.", ""},
      {"openai", FakeOpenAI::Error(429, "Rate limit reached for gpt-5-mini", "requests", "rate_limit_exceeded"),
       "Too many requests right now. Wait a minute and try again.", ""},
      {"mistral", FakeOpenAI::MistralError(429, "Rate limit exceeded", "rate_limited"),
       "Too many requests right now. Wait a minute and try again.", "Mistral 429: Rate limit exceeded"},
      {"openai", FakeOpenAI::Error(404, "The model `gpt-5-mini` does not exist or you do not have access to it.", "invalid_request_error", "model_not_found"),
       "The model \"gpt-5-mini\" isn't available on your OpenAI account. Pick another in Settings.", ""},
      {"openai", FakeOpenAI::Error(400, "Unsupported value: 'reasoning_effort' does not support 'low' with this model.", "invalid_request_error"),
       "The model \"gpt-5-mini\" isn't available on your OpenAI account. Pick another in Settings.", ""},
      {"openai", FakeOpenAI::Error(400, "Invalid schema for response_format 'advice'", "invalid_request_error"),
       "OpenAI returned an error (400).", ""},
      {"mistral", FakeOpenAI::MistralError(422, Json{{"detail", Json::array()}}, "invalid_request_error"),
       "Mistral returned an error (422).", "Mistral 422: "},
      {"openai", FakeOpenAI::Error(500, "The server had an error", "server_error"), "OpenAI is busy. Try again in a moment.", ""},
      {"mistral", FakeOpenAI::MistralError(503, "Service unavailable.", "service_unavailable"),
       "Mistral is busy. Try again in a moment.", ""},
      {"mistral", FakeOpenAI::MistralError(429, "Service tier capacity exceeded for this model.", "rate_limited"),
       "Too many requests right now. Wait a minute and try again.", ""},
      // The hosted service speaks for itself below 500.
      {"hosted", FakeOpenAI::Error(403, "Your monthly allowance is used up.", "allowance"),
       "Your monthly allowance is used up.", "Wayloom Coach 403: Your monthly allowance is used up."},
      {"hosted", FakeOpenAI::Error(400, "Pick a shorter question.", "invalid_request_error"),
       "Pick a shorter question.", ""},
      {"hosted", Scripted{401, R"({"message":"Signed out."})"}, "Signed out.", ""},
      {"hosted", Scripted{401, "{}"}, "Your Wayloom Coach API key was rejected. Check it in Settings.", ""},
      {"hosted", FakeOpenAI::Error(502, "upstream failed", "server_error"), "Wayloom Coach is busy. Try again in a moment.", ""},
  };
  // A fresh provider per case, and the fake serves the one queued reply.
  for (const Case& c : cases) {
    fake_.Enqueue(c.reply);
    auto compat = c.vendor == "hosted" ? Hosted() : c.vendor == "mistral" ? Mistral() : OpenAI();
    const size_t before = fake_.RequestCount();
    auto inbox = compat->Advise(Context::Background(), TestSnapshot());
    ASSERT_FALSE(inbox.ok()) << c.want;
    // Exactly one request per Advise, so no status is retried, 429 and 5xx included.
    EXPECT_EQ(fake_.RequestCount(), before + 1) << "no retries";
    EXPECT_TRUE(inbox.error().IsUser()) << c.want;
    EXPECT_EQ(inbox.error().Text(), c.want) << c.vendor << " " << c.reply.status << " " << c.reply.body;
    if (!c.want_cause.empty()) {
      ASSERT_NE(inbox.error().Cause(), nullptr);
      EXPECT_EQ(inbox.error().Cause()->Text(), c.want_cause);
    }
  }
}

TEST_F(CompatTest, AnOversizedErrorBodyIsCutBeforeReading) {
  // 100 KiB of error body: only the first 64 KiB are looked at, so the JSON
  // is cut and the message unknown.
  Scripted big = FakeOpenAI::Error(400, std::string("model ") + std::string(100 << 10, 'x'), "invalid_request_error");
  fake_.Enqueue(big);
  auto inbox = OpenAI()->Advise(Context::Background(), TestSnapshot());
  ASSERT_FALSE(inbox.ok());
  // With its message unreadable, a 400 falls back to the generic sentence with the status.
  EXPECT_EQ(inbox.error().Text(), "OpenAI returned an error (400).");
}

TEST_F(CompatTest, TransportFailures) {
  // The reply is held back 10 s while the context allows 200 ms, so the deadline runs out first
  // and maps to kTooSlow.
  Scripted slow{200, FakeOpenAI::Completion(kAdvice)};
  slow.delay = std::chrono::seconds(10);
  fake_.Enqueue(slow);
  auto too_slow = OpenAI()->Advise(Context::Background().WithTimeout(std::chrono::milliseconds(200)),
                                   TestSnapshot());
  ASSERT_FALSE(too_slow.ok());
  EXPECT_TRUE(too_slow.error().IsUser());
  EXPECT_EQ(too_slow.error().Text(), kTooSlow);

  // Port 1 on the loopback address is expected to refuse the connection, which maps to the
  // can't-reach sentence naming the vendor.
  auto unreachable = NewCompat(MistralVendor(), "k", "mistral-small-latest", "", "http://127.0.0.1:1/v1")
                         ->Advise(Context::Background(), TestSnapshot());
  ASSERT_FALSE(unreachable.ok());
  EXPECT_EQ(unreachable.error().Text(), "Can't reach Mistral. Check your internet connection.");

  // Cancelled before the call: this comes back as kCanceled and not as a user error, unlike the
  // timeout above.
  const Context cancelled = Context::Background().WithCancel();
  cancelled.Cancel();
  auto gone = OpenAI()->Advise(cancelled, TestSnapshot());
  ASSERT_FALSE(gone.ok());
  EXPECT_FALSE(gone.error().IsUser());
  EXPECT_TRUE(gone.error().Is(kCanceled));
}

// A reply over its cap is mapped by its status like any other: the whole
// answer is read up to 8 MiB, an error body up to 64 KiB.
TEST_F(CompatTest, OversizedRepliesAreMappedByTheirStatus) {
  // 9 MiB, larger than both the 8 MiB answer cap and the 64 KiB error cap.
  const std::string huge(9 << 20, 'x');
  // An error message that is only found when the body is read past `pad`.
  auto padded = [](int status, size_t pad) {
    // The message follows `pad` spaces, so whether it is found depends on the 64 KiB cut: 60 KiB
    // of pad keeps it inside, 70 KiB pushes it past.
    return Scripted{status, R"({"pad":")" + std::string(pad, ' ') + R"(","error":{"message":"Queue is full"}})"};
  };
  // A 200 answer past its cap is incomplete, error bodies past theirs still map by status, and the
  // hosted 409 shows its own message only while that message lies within the first 64 KiB.
  struct Case {
    const char* name;
    Scripted reply;
    bool hosted;
    std::string want;
  } cases[] = {
      {"answer", Scripted{200, FakeOpenAI::Completion(huge)}, false, std::string(kIncomplete)},
      {"server error", Scripted{500, huge}, false, "OpenAI is busy. Try again in a moment."},
      {"unavailable", Scripted{503, huge}, false, "OpenAI is busy. Try again in a moment."},
      {"bad request", Scripted{400, huge}, false, "OpenAI returned an error (400)."},
      {"rate limit", Scripted{429, huge}, false, "Too many requests right now. Wait a minute and try again."},
      {"message within 64 KiB", padded(409, 60 << 10), true, "Queue is full"},
      {"message past 64 KiB", padded(409, 70 << 10), true, "Wayloom Coach returned an error (409)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.Enqueue(c.reply);
    auto inbox = (c.hosted ? Hosted() : OpenAI())->Advise(Context::Background(), TestSnapshot());
    ASSERT_FALSE(inbox.ok());
    EXPECT_TRUE(inbox.error().IsUser());
    EXPECT_EQ(inbox.error().Text(), c.want);
  }
  // The same oversized answer once more, to look behind the user sentence: the error is
  // http::kReplyTooLarge and its detail names the path.
  fake_.Enqueue(Scripted{200, FakeOpenAI::Completion(huge)});
  auto cut = OpenAI()->Advise(Context::Background(), TestSnapshot());
  ASSERT_FALSE(cut.ok());
  EXPECT_TRUE(cut.error().Is(http::kReplyTooLarge));
  EXPECT_THAT(cut.error().Detail(), HasSubstr("/chat/completions\": reply too large"));

  // Listing the models reads nothing of the reply: a large list still proves the key.
  fake_.Enqueue(Scripted{200, huge});
  // Any 200 to the model list passes, whatever its size, because its body is never read.
  EXPECT_TRUE(OpenAI()->Check(Context::Background()).ok());
}

TEST_F(CompatTest, CheckListsTheModels) {
  fake_.Enqueue(Scripted{200, FakeOpenAI::Models()});
  ASSERT_TRUE(Mistral()->Check(Context::Background()).ok());
  const auto request = fake_.LastRequest();
  EXPECT_EQ(request.method, "GET");
  // The "/v1/" base plus "/models", sent as GET with an empty body and the same bearer header as
  // the completion calls.
  EXPECT_EQ(request.path, "/v1/models");
  EXPECT_EQ(request.body, "");
  EXPECT_EQ(request.Header("Authorization"), "Bearer sk-proj-test");

  // The same 401 body as in the mapping test gives the same sentence through Check as through
  // Advise.
  fake_.Enqueue(Scripted{401, R"({"detail":"Unauthorized"})"});
  auto status = Mistral()->Check(Context::Background());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().Text(), "Your Mistral API key was rejected. Check it in Settings.");
}

// A string comes back as is and null gives ""; a list yields only its "text" pieces, joined in
// order with other types skipped; any other JSON kind, such as a number, gives "".
TEST(ContentTextTest, ReadsStringsAndPieces) {
  EXPECT_EQ(ContentText(Json("abc")), "abc");
  EXPECT_EQ(ContentText(Json(nullptr)), "");
  EXPECT_EQ(ContentText(Json::array({{{"type", "text"}, {"text", "a"}},
                                     {{"type", "image_url"}, {"image_url", "x"}},
                                     {{"type", "text"}, {"text", "b"}}})),
            "ab");
  EXPECT_EQ(ContentText(Json(5)), "");
}

}  // namespace
}  // namespace kv::advisor

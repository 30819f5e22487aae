/*
 * Speaks the Anthropic Messages API for each structured task: advice, check-up, session review and
 * upgrade paths. Each task builds its prompt, user text and schema, sends one non-streamed message
 * through structured, and parses the returned text with the task's own parser. Request bodies come
 * from ConversationBody, which the streamed chat reuses. HTTP and transport failures go through
 * explain, which turns them into user sentences and keeps the original error as the cause. The
 * hosted flag chooses the credential kind and the shown name, and lets the service's own error
 * messages through.
 */
#include "advisor/claude.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "advisor/advice.h"
#include "advisor/structured.h"
#include "base/go_text.h"

namespace kv::advisor {

using json::Json;

namespace {

// Escapes a path segment (RFC 3986 unreserved characters stay).
std::string EscapeSegment(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      // Every other byte becomes %XX, including each byte of a multi-byte UTF-8 character. For
      // example, a space gives %20 and '/' gives %2F, so a model name cannot add path segments.
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

// The `error.message` of an Anthropic-style error body, or "".
std::string ServiceMessage(const std::string& body) {
  // An unparseable or differently shaped body yields "", which explain treats as no message.
  auto parsed = json::Parse(body);
  if (!parsed || !parsed->is_object()) return {};
  const auto error = parsed->find("error");
  if (error == parsed->end() || !error->is_object()) return {};
  const auto message = error->find("message");
  if (message == error->end() || !message->is_string()) return {};
  return message->get<std::string>();
}

}  // namespace

Result<MessageReply> ReadMessage(std::string_view body) {
  auto parsed = json::Parse(body);
  if (!parsed) return Error::Wrap("reading the AI's reply", parsed.error());
  // Only a missing or non-array content fails; the stop reason is optional.
  if (!parsed->is_object() || !parsed->contains("content") || !(*parsed)["content"].is_array()) {
    return Error("reading the AI's reply: not a message");
  }
  MessageReply reply;
  for (const Json& block : (*parsed)["content"]) {
    // Non-text and malformed blocks are skipped. Text blocks are joined in order with nothing
    // between them.
    if (!block.is_object()) continue;
    const auto type = block.find("type");
    const auto text = block.find("text");
    if (type == block.end() || *type != "text" || text == block.end() || !text->is_string()) continue;
    reply.text += text->get<std::string>();
  }
  if (const auto stop = parsed->find("stop_reason"); stop != parsed->end() && stop->is_string()) {
    reply.stop_reason = stop->get<std::string>();
  }
  return reply;
}

Claude::Claude(std::string key, std::string model, std::string effort, bool hosted,
               AnthropicOptions options)
    : client_(std::move(key), hosted ? Credential::kBearerToken : Credential::kAPIKey,
              std::move(options)),
      model_(std::move(model)),
      effort_(std::move(effort)),
      hosted_(hosted) {}

std::string Claude::Name() const { return hosted_ ? "Wayloom Coach" : "Claude"; }

Json UserTextMessage(std::string_view text) {
  return Json{{"role", "user"},
              {"content", Json::array({Json{{"type", "text"}, {"text", std::string(text)}}})}};
}

Json Claude::MessageBody(std::string_view system, std::string_view user, const Json& schema) const {
  return ConversationBody(system, Json::array({UserTextMessage(user)}), schema);
}

Json Claude::ConversationBody(std::string_view system, Json messages, const Json& schema) const {
  Json body = Json::object();
  body["model"] = model_;
  body["max_tokens"] = kMaxOutputTokens;
  body["system"] = Json::array({Json{{"type", "text"}, {"text", std::string(system)}}});
  body["messages"] = std::move(messages);
  Json output = Json::object();
  if (!effort_.empty()) output["effort"] = effort_;
  // A null schema, as the chat passes, leaves the answer as free text; otherwise the answer is
  // held to the schema.
  if (!schema.is_null()) output["format"] = Json{{"type", "json_schema"}, {"schema", schema}};
  // output_config is sent only when it holds something, so a body with no effort and no schema
  // leaves it out.
  if (!output.empty()) body["output_config"] = std::move(output);
  // Every body asks for the fallback. StreamMessage and CreateMessage both send the kFallbackBeta
  // header that goes with it.
  body["cache_control"] = Json{{"type", "ephemeral"}};
  body["fallbacks"] = "default";
  return body;
}

Exchange Claude::StreamMessage(const Context& ctx, const Json& body,
                               const std::function<bool(std::string_view)>& on_line) const {
  return client_.Stream(ctx, "POST", "/v1/messages?beta=true", json::Dump(body),
                        {std::string(kFallbackBeta)}, on_line);
}

Result<MessageReply> Claude::CreateMessage(const Context& ctx, const Json& body) const {
  Exchange exchange = client_.Send(ctx, "POST", "/v1/messages?beta=true", json::Dump(body),
                                   {std::string(kFallbackBeta)});
  if (!exchange.ok()) return explain(*exchange.failure);
  // A reply cut at its size cap is reported as cut before any attempt to parse the partial body.
  if (exchange.response.cut) return CutReply("POST", client_.base_url() + "/v1/messages?beta=true");
  auto reply = ReadMessage(exchange.response.body);
  // A 200 whose body is no message is an answer that did not arrive whole.
  if (!reply) return Error::User(std::string(kIncomplete), reply.error());
  return reply;
}

Result<std::string> Claude::structured(const Context& ctx, std::string_view system,
                                       std::string_view user, const Json& schema) const {
  auto reply = CreateMessage(ctx, MessageBody(system, user, schema));
  if (!reply) return reply.error();
  // A refusal or cut-off stop is an error even though text arrived, so a partial answer never
  // reaches a parser.
  if (auto stop = CheckStopReason(reply->stop_reason); !stop) return stop.error();
  return std::move(reply->text);
}

Result<contract::Inbox> Claude::Advise(const Context& ctx,
                                       const contract::Snapshot& snapshot) const {
  auto text = structured(ctx, AdviceSystemPrompt(), adviseMessage(snapshot), adviceSchema());
  if (!text) return text.error();
  auto advice = ParseAdvice(*text);
  if (!advice) return advice.error();
  return InboxFromAdvice(std::move(*advice), snapshot);
}

Result<kv::advisor::Review> Claude::Review(const Context& ctx,
                                           const contract::Snapshot& snapshot) const {
  auto text = structured(ctx, CheckupSystemPrompt(), CheckupMessage(snapshot), reviewSchema());
  if (!text) return text.error();
  return ParseReview(*text);
}

Result<SessionReport> Claude::ReviewSession(const Context& ctx, const contract::Snapshot& snapshot,
                                            std::string_view session_json) const {
  auto text = structured(ctx, SessionSystemPrompt(), SessionMessage(snapshot, session_json),
                         sessionReviewSchema());
  if (!text) return text.error();
  return ParseSessionReport(*text);
}

Result<kv::advisor::UpgradePaths> Claude::UpgradePaths(const Context& ctx,
                                                       const contract::Snapshot& snapshot) const {
  auto text = structured(ctx, UpgradesSystemPrompt(), UpgradesMessage(snapshot), upgradesSchema());
  if (!text) return text.error();
  return ParseUpgradePaths(*text);
}

Status Claude::Check(const Context& ctx) const {
  Exchange exchange = client_.Send(ctx, "GET", fmt::format("/v1/models/{}", EscapeSegment(model_)), "");
  if (!exchange.ok()) return explain(*exchange.failure);
  return Ok();
}

Error Claude::explain(const CallFailure& failure) const {
  const Error& cause = failure.error;
  auto user = [&](std::string sentence) { return Error::User(std::move(sentence), cause); };
  // A non-zero status means the service answered; zero means the call failed before any answer
  // came.
  if (failure.status != 0) {
    const int status = failure.status;
    // For the hosted service, the service's own message is shown as it stands for 4xx statuses
    // other than 400. A 400, a 5xx, or an empty message falls through to the fixed sentences.
    if (hosted_ && status < 500 && status != 400) {
      if (std::string message = ServiceMessage(failure.body); !message.empty()) {
        return user(std::move(message));
      }
    }
    if (status == 401 || status == 403) {
      return user("Your Anthropic API key was rejected. Check it in Wayloom Companion.");
    }
    // Credit is also matched by word in the cause text, so an out-of-credit reply under another
    // status, such as 400, still reads as out of credit.
    if (status == 402 || ascii_lower(cause.Text()).find("credit") != std::string::npos) {
      return user("Your Anthropic account is out of credit.");
    }
    if (status == 429) return user("Too many requests right now. Wait a minute and sync again.");
    if (status == 404) return user("The selected AI model isn't available on your account.");
    // Any other 4xx shows its number, and every status of 500 or more reads as busy; for example,
    // 529 reads as busy.
    if (status < 500) return user(fmt::format("The AI service returned an error ({}).", status));
    return user("The AI service is busy. Sync again in a moment.");
  }
  const std::string text = cause.Text();
  // Only transport failures are classified. Any other failure counts as kOther but can still match
  // by its text below.
  const TransportFailure kind =
      failure.transport ? ClassifyTransport(cause) : TransportFailure::kOther;
  // A "dial tcp" cause also counts as a network failure, even when the classifier left it as
  // other.
  if (kind == TransportFailure::kNetwork || text.find("dial tcp") != std::string::npos) {
    return user("Can't reach the AI service. Check your internet connection.");
  }
  if (kind == TransportFailure::kDeadline || cause.Is(kDeadlineExceeded)) {
    return user(std::string(kTooSlow));
  }
  // Anything not recognised is returned unchanged, with no user sentence.
  return cause;
}

std::shared_ptr<Claude> NewClaude(std::string key, std::string model, std::string effort,
                                  AnthropicOptions options) {
  return std::make_shared<Claude>(std::move(key), std::move(model), std::move(effort), false,
                                  std::move(options));
}

std::shared_ptr<Claude> NewHosted(std::string base_url, std::string key, std::string model,
                                  std::string effort, AnthropicOptions options) {
  // The hosted base URL overrides any base_url already set in options.
  options.base_url = std::move(base_url);
  return std::make_shared<Claude>(std::move(key), std::move(model), std::move(effort), true,
                                  std::move(options));
}

}  // namespace kv::advisor

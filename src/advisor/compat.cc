/*
 * Speaks OpenAI-style chat completions for each structured task. A Vendor row gives the service's
 * name, its base URL, the name of the output-token cap field, and whether it is the hosted coach.
 * Request builds the body with a strict JSON schema, and HttpRequest adds the URL, bearer key and
 * timeout. Checked sends a failed call, or any status other than 200, through explain, which turns
 * it into a user sentence. structured reads the first choice and turns refusals and length stops
 * into errors before the task parser sees the text. NewCompat takes the base URL from its
 * argument, then from an environment variable, then from the vendor default.
 */
#include "advisor/compat.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <fmt/format.h>

#include "advisor/anthropic_client.h"
#include "base/go_text.h"

namespace kv::advisor {

using json::Json;

namespace {

bool Contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// `error.message`, else the top-level `message`, of an error body; error
// bodies vary by vendor and age, so anything unexpected reads as "".
std::string ErrorMessage(const std::string& body) {
  auto parsed = json::Parse(body);
  if (!parsed || !parsed->is_object()) return {};
  auto text_of = [](const Json& object, const char* key) -> std::string {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return {};
    return it->get<std::string>();
  };
  std::string message;
  if (const auto error = parsed->find("error"); error != parsed->end() && error->is_object()) {
    message = text_of(*error, "message");
  }
  // The top-level message is tried only when error.message is absent or empty.
  if (message.empty()) message = text_of(*parsed, "message");
  return message;
}

// Returns a pointer into `object`, valid only while `object` lives. It is null when `object` is
// not an object or lacks the key.
const Json* Member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

const Vendor& OpenAIVendor() {
  static const Vendor vendor{"openai", "OpenAI", "https://api.openai.com/v1",
                             "max_completion_tokens", false};
  return vendor;
}

const Vendor& MistralVendor() {
  static const Vendor vendor{"mistral", "Mistral", "https://api.mistral.ai/v1", "max_tokens", false};
  return vendor;
}

// The hosted coach uses the openai ID, which also lets it send reasoning_effort, but keeps its own
// name and URL. Trailing slashes are trimmed so that paths append with a single slash.
Vendor HostedVendor(std::string base_url) {
  return Vendor{"openai", "Wayloom Coach", TrimTrailingSlashes(std::move(base_url)),
                "max_completion_tokens", true};
}

std::string ContentText(const Json& content) {
  // A string content is returned as it is. An array joins its string pieces and text parts in
  // order and skips everything else. Any other shape gives "".
  if (content.is_string()) return content.get<std::string>();
  std::string text;
  if (!content.is_array()) return text;
  for (const Json& piece : content) {
    if (piece.is_string()) {
      text += piece.get<std::string>();
      continue;
    }
    const Json* type = Member(piece, "type");
    const Json* piece_text = Member(piece, "text");
    if (type != nullptr && *type == "text" && piece_text != nullptr && piece_text->is_string()) {
      text += piece_text->get<std::string>();
    }
  }
  return text;
}

Compat::Compat(Vendor vendor, std::string key, std::string model, std::string effort,
               std::chrono::milliseconds timeout)
    : vendor_(std::move(vendor)),
      key_(std::move(key)),
      model_(std::move(model)),
      effort_(std::move(effort)),
      timeout_(timeout) {}

Json Compat::Request(std::string_view system, const std::vector<ChatMessage>& messages,
                     const OutputSchema* output, bool stream) const {
  Json body = Json::object();
  body["model"] = model_;
  Json list = Json::array();
  // The system prompt goes first as its own message, followed by the caller's messages in order.
  list.push_back(Json{{"role", "system"}, {"content", std::string(system)}});
  for (const ChatMessage& message : messages) {
    list.push_back(Json{{"role", message.role}, {"content", message.content}});
  }
  body["messages"] = std::move(list);
  body[vendor_.MaxTokensField] = kMaxOutputTokens;
  if (output != nullptr) {
    // strict asks the service to keep to the schema exactly, and output->name labels it, for
    // example "review".
    body["response_format"] = Json{
        {"type", "json_schema"},
        {"json_schema", Json{{"name", output->name}, {"schema", output->schema}, {"strict", true}}}};
  }
  if (stream) body["stream"] = true;
  // Only OpenAI's reasoning models take an effort; others refuse the field.
  const bool reasoning = model_.starts_with("gpt-5") || model_.starts_with("o");
  // Effort goes only to the openai ID, so Mistral never receives it, and only when an effort is
  // set.
  if (vendor_.ID == "openai" && reasoning && !effort_.empty()) body["reasoning_effort"] = effort_;
  return body;
}

http::Request Compat::HttpRequest(const std::string& method, const std::string& path,
                                  const std::string& body) const {
  http::Request request;
  request.method = method;
  request.url = vendor_.BaseURL + path;
  request.body = body;
  request.timeout = timeout_;
  CapReplies(request);
  request.headers = {{"Authorization", fmt::format("Bearer {}", key_)}, {"Content-Type", "application/json"}};
  return request;
}

Result<http::Response> Compat::Checked(const http::Request& request,
                                       Result<http::Response> reply) const {
  // No reply at all is a transport failure with status 0, which explain then classifies.
  if (!reply) return explain(CallFailure{reply.error(), 0, {}, true});
  // Only exactly 200 succeeds; a 201, for example, goes to explain as an error.
  if (reply->status == 200) return std::move(*reply);
  // A 2xx other than 200 was read under the success cap.
  std::string error_body = reply->body.substr(0, kMaxErrorBody);
  Error error(fmt::format("{} {}: {}", request.method, quote(request.url), reply->status));
  return explain(CallFailure{std::move(error), reply->status, std::move(error_body), false});
}

Result<http::Response> Compat::Do(const Context& ctx, const std::string& method,
                                  const std::string& path, const std::string& body) const {
  const http::Request request = HttpRequest(method, path, body);
  return Checked(request, http_.Do(ctx, request));
}

Status Compat::Stream(const Context& ctx, const std::string& path, const std::string& body,
                      const std::function<bool(std::string_view)>& on_line) const {
  http::Request request = HttpRequest("POST", path, body);
  request.max_reply = kMaxStreamLine;
  auto reply = Checked(request, http_.Stream(ctx, request, on_line));
  // On success the lines have already gone to on_line, so only a failure carries anything back.
  if (!reply) return reply.error();
  return Ok();
}

Result<std::string> Compat::structured(const Context& ctx, std::string_view system,
                                       std::string_view user, const OutputSchema& output) const {
  const Json body = Request(system, {ChatMessage{"user", std::string(user)}}, &output, false);
  auto reply = Do(ctx, "POST", "/chat/completions", json::Dump(body));
  if (!reply) return reply.error();
  // A cut body would not parse, so it is reported as cut first.
  if (reply->cut) return CutReply("POST", vendor_.BaseURL + "/chat/completions");
  auto parsed = json::Parse(reply->body);
  if (!parsed) return Error::User(std::string(kIncomplete), parsed.error());
  const Json* choices = Member(*parsed, "choices");
  // A missing or empty choices list counts as an incomplete answer, not as a failed call.
  if (choices == nullptr || !choices->is_array() || choices->empty()) {
    return Error::User(std::string(kIncomplete), Error("the reply has no choices"));
  }
  // Only the first choice is read.
  const Json& choice = (*choices)[0];
  const Json* message = Member(choice, "message");
  const Json* refusal = message != nullptr ? Member(*message, "refusal") : nullptr;
  // A non-empty refusal wins over any content. It is reported as declined, with the refusal text
  // as the cause.
  if (refusal != nullptr && refusal->is_string() && !refusal->get<std::string>().empty()) {
    return Error::User(std::string(kDeclined), Error(refusal->get<std::string>()));
  }
  const Json* finish = Member(choice, "finish_reason");
  // Mistral also stops with "model_length" at the model's own limit.
  if (finish != nullptr && (*finish == "length" || *finish == "model_length")) {
    return Error::User(std::string(kCutOff));
  }
  const Json* content = message != nullptr ? Member(*message, "content") : nullptr;
  // With no message or no content, the result is an empty string, which the task parser then
  // receives.
  return content != nullptr ? ContentText(*content) : std::string();
}

Result<contract::Inbox> Compat::Advise(const Context& ctx,
                                       const contract::Snapshot& snapshot) const {
  auto text = structured(ctx, AdviceSystemPrompt(), adviseMessage(snapshot),
                         OutputSchema{"advice", adviceSchema()});
  if (!text) return text.error();
  auto advice = ParseAdvice(*text);
  if (!advice) return advice.error();
  return InboxFromAdvice(std::move(*advice), snapshot);
}

Result<kv::advisor::Review> Compat::Review(const Context& ctx,
                                           const contract::Snapshot& snapshot) const {
  auto text = structured(ctx, CheckupSystemPrompt(), CheckupMessage(snapshot),
                         OutputSchema{"review", reviewSchema()});
  if (!text) return text.error();
  return ParseReview(*text);
}

Result<SessionReport> Compat::ReviewSession(const Context& ctx, const contract::Snapshot& snapshot,
                                            std::string_view session_json) const {
  auto text = structured(ctx, SessionSystemPrompt(), SessionMessage(snapshot, session_json),
                         OutputSchema{"session_review", sessionReviewSchema()});
  if (!text) return text.error();
  return ParseSessionReport(*text);
}

Result<kv::advisor::UpgradePaths> Compat::UpgradePaths(const Context& ctx,
                                                       const contract::Snapshot& snapshot) const {
  auto text = structured(ctx, UpgradesSystemPrompt(), UpgradesMessage(snapshot),
                         OutputSchema{"upgrades", upgradesSchema()});
  if (!text) return text.error();
  return ParseUpgradePaths(*text);
}

Status Compat::Check(const Context& ctx) const {
  auto reply = Do(ctx, "GET", "/models", "");
  if (!reply) return reply.error();
  return Ok();
}

Error Compat::explain(const CallFailure& failure) const {
  const std::string& name = vendor_.Name;
  // Status 0 means no HTTP answer came. A non-transport error passes through unchanged; a
  // transport error is classified.
  if (failure.status == 0) {
    if (!failure.transport) return failure.error;
    switch (ClassifyTransport(failure.error)) {
      case TransportFailure::kDeadline:
        return Error::User(std::string(kTooSlow), failure.error);
      case TransportFailure::kNetwork:
        return Error::User(fmt::format("Can't reach {}. Check your internet connection.", name),
                           failure.error);
      case TransportFailure::kOther:
        return failure.error;
    }
  }
  const int status = failure.status;
  const std::string message = ErrorMessage(failure.body);
  // Every mapped sentence keeps the vendor, status and message as its cause, for example "Mistral
  // 404: " followed by the body's message.
  const Error cause = Error(fmt::format("{} {}: {}", name, status, message));
  auto user = [&](std::string sentence) { return Error::User(std::move(sentence), cause); };
  // The hosted service's own message is shown as it stands for any status below 500, ahead of the
  // fixed sentences.
  if (vendor_.Hosted && !message.empty() && status < 500) return user(message);
  const std::string lower = ascii_lower(message);
  if (status == 401 || status == 403) {
    return user(fmt::format("Your {} API key was rejected. Check it in Settings.", name));
  }
  // Credit is matched by status 402 or by words in the message, and this check comes before 429.
  // So a 429 whose message mentions quota reads as out of credit, not as too many requests.
  if (status == 402 || Contains(lower, "quota") || Contains(lower, "billing") ||
      Contains(lower, "credit")) {
    return user(fmt::format("Your {} account is out of credit or over its limit.", name));
  }
  if (status == 429) return user("Too many requests right now. Wait a minute and try again.");
  // Any message that mentions "model", under any status that got this far, reads as an unavailable
  // model; for example, a 400 naming an unknown model.
  if (status == 404 || Contains(lower, "model")) {
    return user(fmt::format("The model {} isn't available on your {} account. Pick another in Settings.",
                            quote(model_), name));
  }
  if (status < 500) return user(fmt::format("{} returned an error ({}).", name, status));
  // Every status of 500 or more reads as busy.
  return user(fmt::format("{} is busy. Try again in a moment.", name));
}

std::shared_ptr<Compat> NewCompat(const Vendor& vendor, std::string key, std::string model,
                                  std::string effort, std::string base_url) {
  Vendor row = vendor;
  // An explicit base_url wins. Otherwise a non-hosted vendor takes MISTRAL_BASE_URL or
  // OPENAI_BASE_URL according to its ID, and the hosted row keeps its own URL.
  if (base_url.empty() && !vendor.Hosted) {
    const char* variable = vendor.ID == "mistral" ? "MISTRAL_BASE_URL"
                           : vendor.ID == "openai" ? "OPENAI_BASE_URL"
                                                   : nullptr;
    if (const char* value = variable != nullptr ? std::getenv(variable) : nullptr;
        value != nullptr) {
      base_url = value;
    }
  }
  // Trailing slashes are trimmed so that paths such as /chat/completions append with a single
  // slash.
  if (!base_url.empty()) row.BaseURL = TrimTrailingSlashes(std::move(base_url));
  return std::make_shared<Compat>(std::move(row), std::move(key), std::move(model),
                                  std::move(effort));
}

}  // namespace kv::advisor

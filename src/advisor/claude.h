// Claude: the provider that speaks the Anthropic Messages API, either to
// Anthropic with the user's key or to the hosted Wayloom Coach with the
// account token. Immutable after construction; Advise may run for several
// characters at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "advisor/anthropic_client.h"
#include "advisor/checkup.h"
#include "advisor/provider.h"
#include "advisor/session_review.h"
#include "advisor/upgrade_paths.h"
#include "base/json_record.h"

namespace kv::advisor {

// Asks the service to fall back to a default model when the chosen one is
// unavailable.
inline constexpr std::string_view kFallbackBeta = "server-side-fallback-2026-07-01";

// The parts of a Messages API reply we use.
struct MessageReply {
  std::string text;         // all text blocks, in order
  std::string stop_reason;  // "end_turn", "max_tokens", "refusal", ...
};

// A user message of the Messages API holding one text block.
json::Json UserTextMessage(std::string_view text);

// Reads a Messages API reply body; a body that is not a message fails.
Result<MessageReply> ReadMessage(std::string_view body);

class Claude : public Provider,
               public Checker,
               public Reviewer,
               public SessionReviewer,
               public UpgradePlanner,
               public std::enable_shared_from_this<Claude> {
 public:
  Claude(std::string key, std::string model, std::string effort, bool hosted,
         AnthropicOptions options);

  Result<contract::Inbox> Advise(const Context& ctx,
                                 const contract::Snapshot& snapshot) const override;
  std::string Name() const override;
  // A conversation on this provider (claude_chat.h); build the provider
  // with NewClaude or NewHosted, since the chat keeps it alive.
  std::shared_ptr<Chat> NewChat() const override;
  // Looks the model up: proves key, model and network.
  Status Check(const Context& ctx) const override;
  Result<kv::advisor::Review> Review(const Context& ctx,
                                     const contract::Snapshot& snapshot) const override;
  Result<SessionReport> ReviewSession(const Context& ctx, const contract::Snapshot& snapshot,
                                      std::string_view session_json) const override;
  Result<kv::advisor::UpgradePaths> UpgradePaths(const Context& ctx,
                                                 const contract::Snapshot& snapshot) const override;

  // The body of a non-streamed message creation with one system text, one
  // user text and, when `schema` is not null, JSON output in that schema.
  json::Json MessageBody(std::string_view system, std::string_view user,
                         const json::Json& schema) const;
  // The same with the conversation's `messages` (request message form).
  json::Json ConversationBody(std::string_view system, json::Json messages,
                              const json::Json& schema) const;
  // Creates a message as an event stream (`body` asks for one); the lines
  // go to `on_line` as they arrive. A failure is left for explain.
  Exchange StreamMessage(const Context& ctx, const json::Json& body,
                         const std::function<bool(std::string_view line)>& on_line) const;
  // Creates a message and reads the reply; failures come back mapped.
  Result<MessageReply> CreateMessage(const Context& ctx, const json::Json& body) const;
  // One message creation with one system text and one user text answered
  // in `schema`; returns the answer's text, checked for refusals and
  // cut-offs. Failures come back mapped.
  Result<std::string> structured(const Context& ctx, std::string_view system,
                                 std::string_view user, const json::Json& schema) const;
  // The user sentence for a failed call; its cause is the failure.
  Error explain(const CallFailure& failure) const;

  const std::string& model() const { return model_; }
  const std::string& effort() const { return effort_; }
  bool hosted() const { return hosted_; }
  const std::string& base_url() const { return client_.base_url(); }

 private:
  const AnthropicClient client_;
  const std::string model_;
  const std::string effort_;  // "low", "medium", "high" or empty
  const bool hosted_;         // the maker's service, not Anthropic
};

// A Claude with the user's key, at Anthropic (or at options.base_url).
std::shared_ptr<Claude> NewClaude(std::string key, std::string model, std::string effort,
                                  AnthropicOptions options = {});
// A Claude of the hosted coach at `base_url`, with the account token.
std::shared_ptr<Claude> NewHosted(std::string base_url, std::string key, std::string model,
                                  std::string effort, AnthropicOptions options = {});

}  // namespace kv::advisor

// Compat: the provider that speaks OpenAI-style chat completions (OpenAI or
// Mistral with the user's key, the hosted coach's route with the account
// token), and Vendor, the table of those services. Immutable after
// construction; Advise may run for several characters at once.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "advisor/advice.h"
#include "advisor/checkup.h"
#include "advisor/failure.h"
#include "advisor/provider.h"
#include "advisor/session_review.h"
#include "advisor/upgrade_paths.h"
#include "base/http_client.h"
#include "base/json_record.h"

namespace kv::advisor {

struct Vendor {
  std::string ID;
  std::string Name;            // display name, used in messages
  std::string BaseURL;         // root address without trailing "/"
  std::string MaxTokensField;  // the request field of the output limit
  bool Hosted = false;         // the maker's service: its messages are shown
};

const Vendor& OpenAIVendor();
const Vendor& MistralVendor();
// The hosted coach's OpenAI-style route at `base_url`.
Vendor HostedVendor(std::string base_url);

// One message of a conversation.
struct ChatMessage {
  std::string role;  // "system", "user" or "assistant"
  std::string content;
};

// The JSON output a structured call asks for.
struct OutputSchema {
  std::string name;  // "advice", "review", ...
  json::Json schema;
};

class Compat : public Provider,
               public Checker,
               public Reviewer,
               public SessionReviewer,
               public UpgradePlanner,
               public std::enable_shared_from_this<Compat> {
 public:
  // The whole exchange, body included, must finish in this time.
  static constexpr std::chrono::seconds kTimeout{300};
  // The longest line of a streamed reply.
  static constexpr size_t kMaxStreamLine = 4 << 20;

  Compat(Vendor vendor, std::string key, std::string model, std::string effort,
         std::chrono::milliseconds timeout = kTimeout);

  Result<contract::Inbox> Advise(const Context& ctx,
                                 const contract::Snapshot& snapshot) const override;
  std::string Name() const override { return vendor_.Name; }
  // A conversation on this provider (compat_chat.h); build the provider
  // with NewCompat or make_shared, since the chat keeps it alive.
  std::shared_ptr<Chat> NewChat() const override;
  // Lists the vendor's models: proves key and network.
  Status Check(const Context& ctx) const override;
  Result<kv::advisor::Review> Review(const Context& ctx,
                                     const contract::Snapshot& snapshot) const override;
  Result<SessionReport> ReviewSession(const Context& ctx, const contract::Snapshot& snapshot,
                                      std::string_view session_json) const override;
  Result<kv::advisor::UpgradePaths> UpgradePaths(const Context& ctx,
                                                 const contract::Snapshot& snapshot) const override;

  // The request body: the system prompt, then `messages`, the output
  // limit, JSON output when `output` is given, streaming when asked, and
  // the reasoning effort where the vendor and model take one.
  json::Json Request(std::string_view system, const std::vector<ChatMessage>& messages,
                     const OutputSchema* output, bool stream) const;
  // Sends `body` (none for GET) to base + `path`. Only a 200 reply comes
  // back; every failure comes back mapped by explain.
  Result<http::Response> Do(const Context& ctx, const std::string& method,
                            const std::string& path, const std::string& body) const;
  // POSTs `body` to base + `path` and hands a 200 reply's body to `on_line`
  // one line at a time as it arrives. Failures come back mapped by explain.
  Status Stream(const Context& ctx, const std::string& path, const std::string& body,
                const std::function<bool(std::string_view line)>& on_line) const;
  // One non-streamed call with [system, user] answered in `output`'s
  // schema; returns the answer's text, checked for refusals and cut-offs.
  Result<std::string> structured(const Context& ctx, std::string_view system,
                                 std::string_view user, const OutputSchema& output) const;
  // The user sentence for a failed call; its cause is the failure.
  Error explain(const CallFailure& failure) const;

  const Vendor& vendor() const { return vendor_; }
  const std::string& model() const { return model_; }

 private:
  const Vendor vendor_;
  const std::string key_;
  const std::string model_;
  const std::string effort_;
  const std::chrono::milliseconds timeout_;
  const http::Client http_{};

  http::Request HttpRequest(const std::string& method, const std::string& path,
                            const std::string& body) const;
  // A reply that is not 200 (or no reply) as a mapped error.
  Result<http::Response> Checked(const http::Request& request, Result<http::Response> reply) const;
};

// A Compat for `vendor`; a non-empty `base_url` (trailing "/" removed)
// replaces the vendor's. Without one, OPENAI_BASE_URL or MISTRAL_BASE_URL
// replaces the address of those vendors when set.
std::shared_ptr<Compat> NewCompat(const Vendor& vendor, std::string key, std::string model,
                                  std::string effort, std::string base_url = "");

// The text of a chat-completions message's `content`: a string, or the text
// pieces of a list (Mistral's reasoning models answer with one); "" for null.
std::string ContentText(const json::Json& content);

}  // namespace kv::advisor

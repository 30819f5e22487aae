// compatChat: a coach conversation over OpenAI-style streamed chat
// completions (OpenAI, Mistral, the hosted coach's route), and
// CompletionStream, the reader of that event stream. The conversation keeps
// its history as role and content pairs; one turn at a time (see
// ChatTurns). CompletionStream belongs to one call.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "advisor/chat.h"
#include "advisor/compat.h"
#include "advisor/failure.h"

namespace kv::advisor {

// Collects a streamed completion from its "data:" lines and hands each
// piece of content on as it arrives. Chunks that do not parse or have no
// choices are skipped.
class CompletionStream {
 public:
  explicit CompletionStream(const ChatDelta& on_delta) : on_delta_(on_delta) {}

  // Takes one line; false once "[DONE]" has come or the answer went past
  // kMaxReplyBody.
  bool Line(std::string_view line);

  bool done() const { return done_; }
  const std::string& text() const { return text_; }
  // The last finish reason seen, or "".
  const std::string& finish_reason() const { return finish_reason_; }
  // Reading stopped because the answer went past kMaxReplyBody.
  bool too_long() const { return answer_.over(); }

 private:
  const ChatDelta& on_delta_;
  std::string text_;
  std::string finish_reason_;
  bool done_ = false;
  StreamedAnswer answer_;
};

class compatChat final : public ChatTurns<ChatMessage> {
 public:
  explicit compatChat(std::shared_ptr<const Compat> compat) : compat_(std::move(compat)) {}

 protected:
  Result<ChatReply<ChatMessage>> Stream(const Context& ctx, const std::vector<ChatMessage>& history,
                                        const std::string& user, const ChatDelta& on_delta) override;
  ChatMessage UserMessage(std::string text) const override { return ChatMessage{"user", std::move(text)}; }

 private:
  const std::shared_ptr<const Compat> compat_;  // the provider it belongs to
};

}  // namespace kv::advisor

// claudeChat: a coach conversation over the Messages API's streamed message
// creation, and MessageStream, the reader of that event stream. The
// conversation keeps its history in the API's request message form; one
// turn at a time (see ChatTurns). MessageStream belongs to one call.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "advisor/chat.h"
#include "advisor/claude.h"
#include "advisor/failure.h"

namespace kv::advisor {

// Accumulates a streamed message from its "data:" lines and hands each text
// delta on as it arrives; stops once the answer passes kMaxReplyBody.
// Unknown events and pings are ignored.
class MessageStream {
 public:
  explicit MessageStream(const ChatDelta& on_delta) : on_delta_(on_delta) {}

  // Takes one line of the stream; false once the stream has ended (its
  // message_stop or an error event).
  bool Line(std::string_view line);

  // The stream ended with message_stop.
  bool complete() const { return complete_; }
  // Reading stopped because the answer went past kMaxReplyBody.
  bool too_long() const { return answer_.over(); }
  // The payload of an error event, when one came.
  const std::optional<json::Json>& error() const { return error_; }
  const std::string& stop_reason() const { return stop_reason_; }
  // The concatenated text blocks.
  std::string Text() const;
  // The reply as a request message for the history.
  json::Json AssistantMessage() const;

 private:
  void Event(const json::Json& event);

  const ChatDelta& on_delta_;
  json::Json content_ = json::Json::array();  // the reply's blocks by index
  std::string stop_reason_;
  bool complete_ = false;
  std::optional<json::Json> error_;
  StreamedAnswer answer_;  // the text and thinking kept so far
};

// The HTTP status the API answers with for an error type (an error event
// inside a stream carries only the type): "overloaded_error" is 529.
int StatusOfErrorType(std::string_view type);

class claudeChat final : public ChatTurns<json::Json> {
 public:
  explicit claudeChat(std::shared_ptr<const Claude> claude) : claude_(std::move(claude)) {}

 protected:
  Result<ChatReply<json::Json>> Stream(const Context& ctx, const std::vector<json::Json>& history,
                                       const std::string& user, const ChatDelta& on_delta) override;
  json::Json UserMessage(std::string text) const override { return UserTextMessage(text); }
  // The API refuses an assistant message without text in a later request,
  // so a reply without any would end the conversation.
  bool Keeps(const ChatReply<json::Json>& reply) const override { return !reply.text.empty(); }

 private:
  const std::shared_ptr<const Claude> claude_;  // the provider it belongs to
};

}  // namespace kv::advisor

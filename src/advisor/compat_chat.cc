/*
 * Runs one coach conversation turn as a single streamed chat-completions call and reads the reply.
 * compatChat::Stream copies the history, appends the user's message, builds a streaming request
 * with the chat system prompt and no output schema, and passes each reply line to a
 * CompletionStream, which gathers content pieces and the finish reason. The result is then judged
 * in order: transport failure, answer over its cap, cut off by a length limit, ended with neither
 * marker nor reason. Otherwise the text comes back both as the reply and as the assistant message
 * for the history.
 */
#include "advisor/compat_chat.h"

#include "advisor/advice.h"
#include "contract/clean.h"

namespace kv::advisor {

using json::Json;

bool CompletionStream::Line(std::string_view line) {
  // Any other line, blank separators included, is ignored and reading goes on.
  if (!line.starts_with("data:")) return true;
  // Dropping the five bytes of "data:" and trimming removes the optional space that follows it.
  const std::string_view data = contract::TrimSpace(line.substr(5));
  if (data == "[DONE]") {
    done_ = true;
    return false;
  }
  auto chunk = json::Parse(data);
  if (!chunk || !chunk->is_object()) return true;
  const auto choices = chunk->find("choices");
  if (choices == chunk->end() || !choices->is_array() || choices->empty()) return true;
  const Json& choice = (*choices)[0];
  if (!choice.is_object()) return true;
  if (const auto delta = choice.find("delta"); delta != choice.end() && delta->is_object()) {
    if (const auto content = delta->find("content"); content != delta->end()) {
      const std::string piece = ContentText(*content);
      if (!piece.empty()) {
        // Take counts the piece's bytes against the answer's cap; false stops the reading, and
        // too_long reports it afterwards.
        if (!answer_.Take(piece.size())) return false;
        text_ += piece;
        if (on_delta_) on_delta_(piece);
      }
    }
  }
  // A later non-empty reason replaces an earlier one; null or empty reasons leave the last one in
  // place.
  if (const auto finish = choice.find("finish_reason"); finish != choice.end() && finish->is_string()) {
    if (std::string reason = finish->get<std::string>(); !reason.empty()) finish_reason_ = std::move(reason);
  }
  return true;
}

Result<ChatReply<ChatMessage>> compatChat::Stream(const Context& ctx,
                                                  const std::vector<ChatMessage>& history,
                                                  const std::string& user,
                                                  const ChatDelta& on_delta) {
  std::vector<ChatMessage> messages = history;
  messages.push_back(UserMessage(user));
  const Json body = compat_->Request(ChatSystemPrompt(), messages, nullptr, true);
  CompletionStream stream(on_delta);
  auto streamed = compat_->Stream(ctx, "/chat/completions", json::Dump(body),
                                  [&](std::string_view line) { return stream.Line(line); });
  if (!streamed) return streamed.error();
  if (stream.too_long()) return StreamedAnswer::TooLong();
  // Mistral also stops with "model_length" at the model's own limit.
  const std::string& finish = stream.finish_reason();
  if (finish == "length" || finish == "model_length") return Error::User(std::string(kCutOff));
  // A reply that simply stopped, with neither an end marker nor a reason to
  // stop, did not arrive whole.
  if (!stream.done() && finish.empty()) {
    return Error::User(std::string(kIncomplete), Error("the AI's reply stream ended early"));
  }
  return ChatReply<ChatMessage>{stream.text(), ChatMessage{"assistant", stream.text()}};
}

std::shared_ptr<Chat> Compat::NewChat() const {
  return std::make_shared<compatChat>(shared_from_this());
}

}  // namespace kv::advisor

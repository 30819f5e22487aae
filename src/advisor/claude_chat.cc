/*
 * Runs one chat turn over the Messages API's event stream. claudeChat::Stream appends the user's
 * message to the history, builds a streamed conversation body and feeds each line to a
 * MessageStream. MessageStream rebuilds the reply's content blocks by index from start and delta
 * events. It passes text deltas on as they arrive and records the stop reason, completion and any
 * error event. After the stream ends, the failures are checked in a fixed order: call failure,
 * over-long answer, error event, stop reason, early end. Only then are the text and an assistant
 * message for the history returned.
 */
#include "advisor/claude_chat.h"

#include <fmt/format.h>

#include "advisor/advice.h"
#include "advisor/structured.h"

namespace kv::advisor {

using json::Json;

namespace {

std::string TextOf(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Appends `piece` to the block's text member `key` where it lies, so a long
// answer is never copied again for each piece.
void AppendTo(Json& block, const char* key, std::string_view piece) {
  // block[key] creates the member as null when it is absent; it is then made a string so the
  // append works.
  Json& text = block[key];
  if (!text.is_string()) text = std::string();
  text.get_ref<std::string&>().append(piece);
}

// The block a delta or stop event points at, or null.
Json* BlockAt(Json& content, const Json& event) {
  const auto index = event.find("index");
  if (index == event.end() || !index->is_number_unsigned()) return nullptr;
  // A non-unsigned index, or one past the blocks started so far, points nowhere, and the event is
  // ignored.
  const size_t i = index->get<size_t>();
  return i < content.size() ? &content[i] : nullptr;
}

}  // namespace

int StatusOfErrorType(std::string_view type) {
  // An unknown type maps to 500, which explain reads as busy.
  static constexpr std::pair<std::string_view, int> kStatuses[] = {
      {"invalid_request_error", 400}, {"authentication_error", 401}, {"billing_error", 402},
      {"permission_error", 403},      {"not_found_error", 404},      {"request_too_large", 413},
      {"rate_limit_error", 429},      {"api_error", 500},            {"timeout_error", 504},
      {"overloaded_error", 529},
  };
  for (const auto& [name, status] : kStatuses) {
    if (name == type) return status;
  }
  return 500;
}

bool MessageStream::Line(std::string_view line) {
  // Returning true keeps reading. A line that is not data, or data that does not parse as an
  // object, is skipped instead of ending the stream.
  if (!line.starts_with("data:")) return true;  // "event:" names repeat the type
  auto event = json::Parse(line.substr(5));
  if (!event || !event->is_object()) return true;
  Event(*event);
  // Reading stops after message_stop, after an error event, or once the answer has passed its cap.
  return !complete_ && !error_ && !answer_.over();
}

void MessageStream::Event(const Json& event) {
  const std::string type = TextOf(event, "type");
  if (type == "content_block_start") {
    const auto block = event.find("content_block");
    const auto index = event.find("index");
    if (block == event.end() || index == event.end() || !index->is_number_unsigned()) return;
    // Blocks start in order; an index further on would make room for
    // blocks that never come.
    const size_t i = index->get<size_t>();
    // The whole start block counts towards the cap by its serialized size. If Take refuses, the
    // block is not stored, and later deltas for that index find no block.
    if (i > content_.size() || !answer_.Take(json::Dump(*block).size())) return;
    // An index equal to the size appends a block; a smaller index replaces a block that has
    // already started.
    if (i == content_.size()) content_.push_back(Json::object());
    content_[i] = *block;
  } else if (type == "content_block_delta") {
    Json* block = BlockAt(content_, event);
    const auto delta = event.find("delta");
    if (block == nullptr || delta == event.end()) return;
    const std::string kind = TextOf(*delta, "type");
    // Thinking is kept for the history too, so it counts towards the cap.
    if (kind == "text_delta") {
      const std::string piece = TextOf(*delta, "text");
      if (!answer_.Take(piece.size())) return;
      AppendTo(*block, "text", piece);
      // Only non-empty text pieces reach the caller; thinking is never passed on.
      if (on_delta_ && !piece.empty()) on_delta_(piece);
    } else if (kind == "thinking_delta") {
      const std::string piece = TextOf(*delta, "thinking");
      if (!answer_.Take(piece.size())) return;
      AppendTo(*block, "thinking", piece);
    } else if (kind == "signature_delta") {
      (*block)["signature"] = TextOf(*delta, "signature");
    }
  } else if (type == "message_delta") {
    const auto delta = event.find("delta");
    if (delta != event.end()) {
      // An empty stop reason leaves the earlier one in place.
      if (std::string stop = TextOf(*delta, "stop_reason"); !stop.empty()) stop_reason_ = stop;
    }
  } else if (type == "message_stop") {
    complete_ = true;
  } else if (type == "error") {
    const auto error = event.find("error");
    // An error event without an error member still records an empty object, so error() is set and
    // reading stops.
    error_ = error != event.end() ? *error : Json::object();
  }
}

std::string MessageStream::Text() const {
  std::string text;
  for (const Json& block : content_) {
    // Only text blocks contribute, so thinking stays out of the shown answer.
    if (TextOf(block, "type") == "text") text += TextOf(block, "text");
  }
  return text;
}

// Rebuilds each text, thinking or redacted-thinking block in request form with only its listed
// fields. Blocks of any other type are dropped.
Json MessageStream::AssistantMessage() const {
  Json blocks = Json::array();
  for (const Json& block : content_) {
    const std::string type = TextOf(block, "type");
    if (type == "text") {
      blocks.push_back(Json{{"type", "text"}, {"text", TextOf(block, "text")}});
    } else if (type == "thinking") {
      blocks.push_back(Json{{"type", "thinking"},
                            {"thinking", TextOf(block, "thinking")},
                            {"signature", TextOf(block, "signature")}});
    } else if (type == "redacted_thinking") {
      blocks.push_back(Json{{"type", "redacted_thinking"}, {"data", TextOf(block, "data")}});
    }
  }
  return Json{{"role", "assistant"}, {"content", std::move(blocks)}};
}

Result<ChatReply<Json>> claudeChat::Stream(const Context& ctx, const std::vector<Json>& history,
                                           const std::string& user, const ChatDelta& on_delta) {
  Json messages(history);
  messages.push_back(UserMessage(user));
  Json body = claude_->ConversationBody(ChatSystemPrompt(), std::move(messages), nullptr);
  // Streaming is asked for here, on this body only; ConversationBody itself never sets stream.
  body["stream"] = true;
  MessageStream stream(on_delta);
  Exchange exchange =
      claude_->StreamMessage(ctx, body, [&](std::string_view line) { return stream.Line(line); });
  if (!exchange.ok()) return claude_->explain(*exchange.failure);
  // The cap is checked before the error event, because reading stopped at the cap and no later
  // event was read.
  if (stream.too_long()) return StreamedAnswer::TooLong();
  if (const auto& error = stream.error()) {
    // An error inside the stream stands for the status the call would
    // have had without streaming.
    const std::string type = TextOf(*error, "type");
    const int status = StatusOfErrorType(type);
    Error cause(fmt::format("the AI's reply stream failed: {} {}", status, json::Dump(*error)));
    // The error is wrapped as {"error": {...}}, the shape ServiceMessage reads, and marked
    // non-transport, so explain maps it as it would an HTTP reply. For example, an
    // overloaded_error becomes status 529 and reads as busy.
    return claude_->explain(CallFailure{std::move(cause), status, json::Dump(Json{{"error", *error}}), false});
  }
  if (auto stop = CheckStopReason(stream.stop_reason()); !stop) return stop.error();
  // A stream that closed without message_stop, and without an error event or a bad stop reason,
  // gave an answer that did not arrive whole.
  if (!stream.complete()) {
    return Error::User(std::string(kIncomplete), Error("the AI's reply stream ended early"));
  }
  return ChatReply<Json>{stream.Text(), stream.AssistantMessage()};
}

std::shared_ptr<Chat> Claude::NewChat() const {
  // shared_from_this keeps the provider alive for as long as the chat lives. For that to work,
  // Claude must already be owned by a shared_ptr, as NewClaude and NewHosted arrange.
  return std::make_shared<claudeChat>(shared_from_this());
}

}  // namespace kv::advisor

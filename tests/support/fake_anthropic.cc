/*
 * Builds replies in the Messages API's shapes and serves them from a ScriptedServer. The
 * constructor routes the messages and model paths under any prefix, and its default reply is a
 * text message reading "{}". Message wraps one text block through MessageWithBlocks. Stream reuses
 * Message("") as the message_start record and frames each step as a server-sent event, and
 * EndlessStream repeats Stream's first text piece. Ids and usage counts are fixed values.
 */
#include "support/fake_anthropic.h"

namespace kv::testing {

using json::Json;

namespace {

// Each event is framed as an "event:" line taken from data["type"], a "data:" line with the JSON,
// and a blank line, so `data` must carry a string "type".
std::string Event(const Json& data) {
  return "event: " + data["type"].get<std::string>() + "\ndata: " + data.dump() + "\n\n";
}

}  // namespace

FakeAnthropic::FakeAnthropic() {
  SetDefault(Scripted{200, Message("{}")});
  // The leading ".*" lets the pattern match a prefixed path such as "/ai/v1/messages".
  Route("POST", R"(.*/v1/messages)");
  Route("GET", R"(.*/v1/models/.+)");
  Start();
}

std::string FakeAnthropic::MessageWithBlocks(const Json& blocks, const std::string& stop_reason) {
  Json message = {
      {"id", "msg_01XFDUDYJgAACzvnptvVoYEL"},
      {"type", "message"},
      {"role", "assistant"},
      {"model", "claude-haiku-5-5-20260101"},
      {"content", blocks},
      {"stop_reason", stop_reason},
      {"stop_sequence", nullptr},
      {"stop_details", nullptr},
      {"usage",
       {{"input_tokens", 2095},
        {"output_tokens", 503},
        {"cache_creation_input_tokens", 0},
        {"cache_read_input_tokens", 0},
        {"service_tier", "standard"}}}};
  // stop_details is filled only for a refusal and stays null otherwise.
  if (stop_reason == "refusal") {
    message["stop_details"] = {{"type", "refusal"}, {"category", nullptr}, {"explanation", nullptr}};
  }
  return message.dump();
}

std::string FakeAnthropic::Message(const std::string& text, const std::string& stop_reason) {
  return MessageWithBlocks(Json::array({{{"type", "text"}, {"text", text}}}), stop_reason);
}

std::string FakeAnthropic::Model(const std::string& id) {
  return Json{{"type", "model"},
              {"id", id},
              {"display_name", "Claude"},
              {"created_at", "2026-01-01T00:00:00Z"}}
      .dump();
}

Scripted FakeAnthropic::Error(int status, const std::string& message) {
  std::string type = "api_error";
  // Statuses not listed, such as 500, keep "api_error".
  switch (status) {
    case 400: type = "invalid_request_error"; break;
    case 401: type = "authentication_error"; break;
    case 402: type = "billing_error"; break;
    case 403: type = "permission_error"; break;
    case 404: type = "not_found_error"; break;
    case 409: type = "conflict_error"; break;
    case 413: type = "request_too_large"; break;
    case 429: type = "rate_limit_error"; break;
    case 504: type = "timeout_error"; break;
    case 529: type = "overloaded_error"; break;
    default: break;
  }
  Json body = {{"type", "error"},
               {"error", {{"type", type}, {"message", message}}},
               {"request_id", "req_011CSHoEeqs5C35K2UUqR7Fy"}};
  return Scripted{status, body.dump()};
}

Scripted FakeAnthropic::Stream(const std::vector<std::string>& texts, const std::string& stop_reason) {
  // The start record is a full message with its content emptied, stop_reason nulled and
  // output_tokens set to 1.
  Json start = Json::parse(Message(""));
  start["content"] = Json::array();
  start["stop_reason"] = nullptr;
  start["usage"]["output_tokens"] = 1;
  Scripted reply;
  reply.content_type = "text/event-stream; charset=utf-8";
  reply.pieces.push_back(Event({{"type", "message_start"}, {"message", start}}));
  reply.pieces.push_back(Event(
      {{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "text"}, {"text", ""}}}}));
  reply.pieces.push_back("event: ping\ndata: {\"type\": \"ping\"}\n\n");
  // The pieces before this are message_start (0), content_block_start (1) and ping (2), so
  // texts[i] lands at 3 + i, matching TextPiece.
  for (const std::string& text : texts) {
    reply.pieces.push_back(Event({{"type", "content_block_delta"},
                                  {"index", 0},
                                  {"delta", {{"type", "text_delta"}, {"text", text}}}}));
  }
  reply.pieces.push_back(Event({{"type", "content_block_stop"}, {"index", 0}}));
  Json delta = {{"stop_reason", stop_reason}, {"stop_sequence", nullptr}};
  if (stop_reason == "refusal") {
    delta["stop_details"] = {{"type", "refusal"}, {"category", nullptr}, {"explanation", nullptr}};
  }
  reply.pieces.push_back(
      Event({{"type", "message_delta"}, {"delta", delta}, {"usage", {{"output_tokens", 10}}}}));
  reply.pieces.push_back(Event({{"type", "message_stop"}}));
  return reply;
}

Scripted FakeAnthropic::EndlessStream(const std::string& text, size_t times) {
  Scripted reply = Stream({text});
  // TextPiece(0) is piece 3, the single text_delta carrying `text`.
  reply.repeat_piece = TextPiece(0);
  reply.repeat_times = times;
  return reply;
}

// The error event uses the same framing as the other events, with type "error".
std::string FakeAnthropic::ErrorEvent(const std::string& type, const std::string& message) {
  return Event({{"type", "error"}, {"error", {{"type", type}, {"message", message}}}});
}

}  // namespace kv::testing

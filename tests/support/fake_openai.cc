/*
 * Builds a scripted server that answers chat completions and model listings under any path prefix,
 * with a default 200 completion whose content is "{}". The static helpers render bodies in the
 * vendors' shapes: full completions, a model list, two styles of error body, and streamed replies
 * made of server-sent event pieces. Stream composes Chunk calls, and EndlessStream reuses Stream
 * with its text piece repeated.
 */
#include "support/fake_openai.h"

namespace kv::testing {

using json::Json;

FakeOpenAI::FakeOpenAI() {
  SetDefault(Scripted{200, Completion("{}")});
  // The leading ".*" lets the route match under a prefix, so "/v1/chat/completions" is served as
  // well as "/chat/completions".
  Route("POST", R"(.*/chat/completions)");
  Route("GET", R"(.*/models)");
  Start();
}

std::string FakeOpenAI::Completion(const Json& content, const std::string& finish_reason,
                                   const Json& refusal) {
  // content and refusal are inserted as JSON values, so a string, an array of pieces or null keeps
  // its type. The ids, timestamps and token counts are fixed.
  return Json{{"id", "chatcmpl-AB7nV9zOHkMf3ZqXAbCdEf"},
              {"object", "chat.completion"},
              {"created", 1727346172},
              {"model", "gpt-5-mini-2026-01-01"},
              {"choices",
               Json::array({{{"index", 0},
                             {"message",
                              {{"role", "assistant"}, {"content", content}, {"refusal", refusal}}},
                             {"finish_reason", finish_reason},
                             {"logprobs", nullptr}}})},
              {"usage", {{"prompt_tokens", 44}, {"completion_tokens", 16}, {"total_tokens", 60}}}}
      .dump();
}

std::string FakeOpenAI::Models() {
  return Json{{"object", "list"},
              {"data", Json::array({{{"id", "gpt-5-mini"},
                                     {"object", "model"},
                                     {"created", 1727346172},
                                     {"owned_by", "system"}}})}}
      .dump();
}

Scripted FakeOpenAI::Error(int status, const std::string& message, const std::string& type,
                           const Json& code) {
  Json body = {{"error", {{"message", message}, {"type", type}, {"param", nullptr}, {"code", code}}}};
  return Scripted{status, body.dump()};
}

Scripted FakeOpenAI::MistralError(int status, const Json& message, const std::string& type) {
  Json body = {{"object", "error"},
               {"message", message},
               {"type", type},
               {"param", nullptr},
               {"code", nullptr}};
  return Scripted{status, body.dump()};
}

std::string FakeOpenAI::Chunk(const Json& delta, const Json& finish_reason) {
  const Json chunk = {{"id", "chatcmpl-AB7nV9zOHkMf3ZqXAbCdEf"},
                      {"object", "chat.completion.chunk"},
                      {"created", 1727346172},
                      {"model", "gpt-5-mini-2026-01-01"},
                      {"choices", Json::array({{{"index", 0},
                                                {"delta", delta},
                                                {"logprobs", nullptr},
                                                {"finish_reason", finish_reason}}})}};
  // Each chunk is one server-sent event: "data: ", then the JSON, then a blank line.
  return "data: " + chunk.dump() + "\n\n";
}

Scripted FakeOpenAI::Stream(const std::vector<std::string>& texts, const std::string& finish_reason) {
  Scripted reply;
  reply.content_type = "text/event-stream; charset=utf-8";
  // Piece 0 is the role chunk, so texts[i] lands in piece 1 + i, matching TextPiece. The finish
  // chunk has an empty delta, and "[DONE]" closes the stream.
  reply.pieces.push_back(Chunk({{"role", "assistant"}, {"content", ""}}));
  for (const std::string& text : texts) reply.pieces.push_back(Chunk({{"content", text}}));
  reply.pieces.push_back(Chunk(Json::object(), finish_reason));
  reply.pieces.push_back("data: [DONE]\n\n");
  return reply;
}

Scripted FakeOpenAI::EndlessStream(const std::string& text, size_t times) {
  Scripted reply = Stream({text});
  // Repeats piece 1, the chunk carrying the text, `times` times.
  reply.repeat_piece = TextPiece(0);
  reply.repeat_times = times;
  return reply;
}

}  // namespace kv::testing

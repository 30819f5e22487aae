// FakeOpenAI: an OpenAI-style chat-completions API on 127.0.0.1 (OpenAI,
// Mistral, the hosted coach's route) that records each request and answers
// from a script, with bodies in the vendors' real shapes, Mistral's content
// pieces and error bodies included. Served at the root and under any prefix.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/scripted_server.h"

namespace kv::testing {

class FakeOpenAI : public ScriptedServer {
 public:
  // Serves POST .../chat/completions and GET .../models; by default every
  // request gets a completion with the content "{}".
  FakeOpenAI();

  // A completion whose first choice has `content` (a string, a list of
  // pieces or null), `finish_reason` and `refusal`.
  static std::string Completion(const json::Json& content, const std::string& finish_reason = "stop",
                                const json::Json& refusal = nullptr);
  static std::string Models();
  // OpenAI's error body: {"error": {message, type, param, code}}.
  static Scripted Error(int status, const std::string& message, const std::string& type,
                        const json::Json& code = nullptr);
  // Mistral's error body: {object: "error", message, type, param, code}.
  static Scripted MistralError(int status, const json::Json& message, const std::string& type);

  // A streamed completion as the vendors send it: "data: {chunk}" lines, a
  // first chunk with the role, one chunk per text, a last chunk with
  // `finish_reason`, then "data: [DONE]".
  static Scripted Stream(const std::vector<std::string>& texts,
                         const std::string& finish_reason = "stop");
  // The piece of Stream's answer that carries texts[i].
  static constexpr size_t TextPiece(size_t i) { return 1 + i; }
  // Stream's answer with one chunk of `text` sent `times` times in a row;
  // the default never ends.
  static Scripted EndlessStream(const std::string& text, size_t times = SIZE_MAX);
  // One "data:" line of a streamed chunk whose first choice has `delta`.
  static std::string Chunk(const json::Json& delta, const json::Json& finish_reason = nullptr);
};

}  // namespace kv::testing

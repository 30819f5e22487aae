// FakeAnthropic: an Anthropic Messages API on 127.0.0.1 that records each
// request and answers from a script, with bodies in the vendor's real shapes
// (messages, model records, typed error bodies). It serves the API at the
// root and under any prefix, as the hosted coach's "/ai/" route does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/scripted_server.h"

namespace kv::testing {

class FakeAnthropic : public ScriptedServer {
 public:
  // Serves POST .../v1/messages and GET .../v1/models/{id}; by default every
  // request gets a short message ending with "end_turn".
  FakeAnthropic();

  // A message reply holding one text block.
  static std::string Message(const std::string& text, const std::string& stop_reason = "end_turn");
  // A message reply with the given content blocks.
  static std::string MessageWithBlocks(const json::Json& blocks, const std::string& stop_reason);
  static std::string Model(const std::string& id);
  // An error answer with the error type the API uses for `status`.
  static Scripted Error(int status, const std::string& message);

  // A streamed message as the API sends it: message_start,
  // content_block_start, a ping, one text_delta per text, content_block_stop,
  // message_delta with the stop reason, message_stop.
  static Scripted Stream(const std::vector<std::string>& texts,
                         const std::string& stop_reason = "end_turn");
  // The piece of Stream's answer that carries texts[i].
  static constexpr size_t TextPiece(size_t i) { return 3 + i; }
  // Stream's answer with one text_delta of `text` sent `times` times in a
  // row; the default never ends.
  static Scripted EndlessStream(const std::string& text, size_t times = SIZE_MAX);
  // An error event as it arrives inside a stream.
  static std::string ErrorEvent(const std::string& type, const std::string& message);
};

}  // namespace kv::testing

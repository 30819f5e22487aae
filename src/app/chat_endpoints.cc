// The coach chat's endpoints: one streamed turn per question, and forgetting
// a character's conversation.
#include "app/app.h"
#include "app/endpoint_bodies.h"
#include "app/respond.h"
#include "contract/clean.h"

namespace kv::app {
namespace {

constexpr size_t kMaxQuestion = 4000;  // bytes

// One event of the chat stream: "data: ", compact JSON, a blank line.
bool WriteEvent(web::ChunkWriter& out, const json::Json& event) {
  return out.Write("data: " + json::Dump(event) + "\n\n");
}

}  // namespace

void App::handleChat(const Context&, const web::Request& req, web::Response& res, const PathValues&) {
  chatRequest body;
  if (auto read = readJSON(req, body); !read) {
    writeError(res, 400, read.error().Text());
    return;
  }
  std::string message(contract::TrimSpace(body.message));
  if (message.empty() || message.size() > kMaxQuestion) {
    writeError(res, 400, "type a question (up to 4000 characters)");
    return;
  }
  auto chat = Chat(body.key);
  if (!chat) {
    writeError(res, 400, chat.error().Text());
    return;
  }
  res.headers.Set("Content-Type", "text/event-stream");
  res.headers.Set("Cache-Control", "no-cache");
  // The turn runs on the answer's context: when the page goes away, the
  // model call ends with it.
  res.chunks = [this, key = std::move(body.key), message = std::move(message),
                chat = std::move(*chat)](web::ChunkWriter& out) {
    const auto snapshot = Engine->CurrentSnapshot(key);
    auto reply = chat->Send(out.context(), snapshot.get(), message, [&](std::string_view piece) {
      WriteEvent(out, json::Json{{"type", "text"}, {"text", piece}});
    });
    if (!reply) {
      WriteEvent(out, json::Json{{"type", "error"}, {"error", reply.error().ShownText()}});
      return;
    }
    WriteEvent(out, json::Json{{"type", "done"}});
  };
}

void App::handleChatReset(const Context&, const web::Request& req, web::Response& res, const PathValues&) {
  keyRequest body;
  if (auto read = readJSON(req, body); !read) {
    writeError(res, 400, read.error().Text());
    return;
  }
  ResetChat(body.key);
  writeRecord(res, okAnswer{});
}

}  // namespace kv::app

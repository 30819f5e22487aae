// ScriptedServer: a LocalServer that records every request it gets and
// answers from a script (status, body, headers, a delay, a hold), in order,
// falling back to a default answer; a client that hangs up while its answer
// waits or streams is counted. The AI vendor fakes build on it. Safe to
// script and inspect from the test thread while the server runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/json_record.h"
#include "support/local_server.h"

namespace kv::testing {

// One scripted answer.
struct Scripted {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds delay{0};  // before answering; ends early when the client leaves
  std::string content_type = "application/json";
  // When not empty, the answer is an event stream: these pieces instead of
  // `body`, each written and flushed on its own.
  std::vector<std::string> pieces;
  // The answer waits before this piece until the test calls Release (or
  // the client leaves); 0 also holds an answer that is a plain `body`.
  size_t hold_before = SIZE_MAX;
  // The piece at `repeat_piece` is written `repeat_times` times in a row;
  // SIZE_MAX times means until the client leaves, a stream without end.
  size_t repeat_piece = SIZE_MAX;
  size_t repeat_times = 1;
};

// One request as the server saw it.
struct Recorded {
  std::string method;
  std::string path;    // without the query
  std::string target;  // with the query
  std::string body;
  web::Headers headers;

  // The header's value, or "" when absent (names compared without case).
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
  // The body parsed as JSON (null when it is not JSON).
  json::Json Json() const;
};

class ScriptedServer {
 public:
  ScriptedServer();
  virtual ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  // Answers the next request with `reply`; answers queue up in order.
  void Enqueue(Scripted reply);
  // The answer once the queue is empty.
  void SetDefault(Scripted reply);

  std::vector<Recorded> Requests() const;
  size_t RequestCount() const;
  Recorded LastRequest() const;
  // The most requests that were being answered at one time.
  size_t MostAtOnce() const;

  // Lets one held answer go on.
  void Release();
  // Whether an answer is held, waiting for Release.
  bool Holding() const;
  // Waits up to `timeout` for an answer to be held.
  bool WaitForHold(std::chrono::milliseconds timeout) const;
  // Answers whose client hung up before they were complete.
  size_t HangUps() const;
  // Waits up to `timeout` for HangUps() to reach `count`.
  bool WaitForHangUps(size_t count, std::chrono::milliseconds timeout) const;

  std::string url(const std::string& path = "") const { return server_.url(path); }

 protected:
  // What a route answers while nothing is queued.
  using LiveAnswer = std::function<Scripted(const Recorded&)>;
  // Routes requests whose path matches `pattern` (a regular expression) to
  // the script; register every route, then Start. With `live`, the route
  // answers through it whenever the queue is empty (instead of the
  // default); it runs under the server's lock, one request at a time.
  void Route(const std::string& method, const std::string& pattern, LiveAnswer live = nullptr);
  void Start() { server_.Start(); }

 private:
  void Answer(const Context& ctx, const web::Request& request, web::Response& response, const LiveAnswer& live);
  // Writes a scripted stream's pieces, holding where the script says.
  void WritePieces(const Scripted& reply, web::ChunkWriter& out);
  // Holds an answer until Release, the end of `ctx` or of the server;
  // `lock` holds mu_, and WakeOnHangUp(ctx) is registered.
  void Hold(std::unique_lock<std::mutex>& lock, const Context& ctx);
  // Wakes changed_ when `ctx` ends; register before taking mu_.
  Context::Registration WakeOnHangUp(const Context& ctx);

  mutable std::mutex mu_;
  bool stopping_ = false;         // guarded by mu_
  std::deque<Scripted> script_;   // guarded by mu_
  Scripted default_;              // guarded by mu_
  std::vector<Recorded> requests_;  // guarded by mu_
  size_t at_once_ = 0;              // guarded by mu_
  size_t most_at_once_ = 0;         // guarded by mu_
  bool released_ = false;           // guarded by mu_; one Release, one held answer
  bool holding_ = false;            // guarded by mu_
  size_t hang_ups_ = 0;             // guarded by mu_
  mutable std::condition_variable changed_;  // Release, holds, hang-ups, the server's end
  // Last, so it stops (and joins its handlers) before the members above go.
  LocalServer server_;
};

}  // namespace kv::testing

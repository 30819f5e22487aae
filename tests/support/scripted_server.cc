/*
 * Routes HTTP requests to Answer, which records each one and takes its reply from the queue, a
 * live callback or the default. It then either sends a body or installs a chunk writer that
 * streams pieces. All shared state sits under mu_, and changed_ wakes waiters for delays, holds,
 * hang-ups and shutdown. WakeOnHangUp ties a client's cancellation to changed_, so those waits
 * also end when the client leaves. Test-thread calls such as Release, WaitForHold and
 * WaitForHangUps meet the handler threads through the same lock and condition variable.
 */
#include "support/scripted_server.h"

#include <algorithm>
#include <cctype>

namespace kv::testing {

std::string Recorded::Header(const std::string& name) const { return headers.Get(name); }

bool Recorded::HasHeader(const std::string& name) const { return headers.Has(name); }

json::Json Recorded::Json() const {
  auto parsed = json::Parse(body);
  // A body that fails to parse gives a null Json rather than an error.
  return parsed ? *parsed : json::Json();
}

ScriptedServer::ScriptedServer() = default;

// Setting stopping_ before notifying ends every pending delay and hold. This lets the handlers
// return before the server member is destroyed and joins them.
ScriptedServer::~ScriptedServer() {
  {
    std::scoped_lock lock(mu_);
    stopping_ = true;
  }
  changed_.notify_all();
}

void ScriptedServer::Enqueue(Scripted reply) {
  std::scoped_lock lock(mu_);
  script_.push_back(std::move(reply));
}

void ScriptedServer::SetDefault(Scripted reply) {
  std::scoped_lock lock(mu_);
  default_ = std::move(reply);
}

std::vector<Recorded> ScriptedServer::Requests() const {
  std::scoped_lock lock(mu_);
  return requests_;
}

size_t ScriptedServer::RequestCount() const {
  std::scoped_lock lock(mu_);
  return requests_.size();
}

Recorded ScriptedServer::LastRequest() const {
  std::scoped_lock lock(mu_);
  // With no requests yet, an empty Recorded comes back.
  return requests_.empty() ? Recorded{} : requests_.back();
}

size_t ScriptedServer::MostAtOnce() const {
  std::scoped_lock lock(mu_);
  return most_at_once_;
}

void ScriptedServer::Route(const std::string& method, const std::string& pattern, LiveAnswer live) {
  // Each handler passes the route's own live callback on to Answer.
  server_.Handle(method, pattern,
                 [this, live = std::move(live)](const Context& ctx, const web::Request& request,
                                                web::Response& response) { Answer(ctx, request, response, live); });
}

Context::Registration ScriptedServer::WakeOnHangUp(const Context& ctx) {
  // The callback takes mu_ before notifying, so a waiter cannot miss the wakeup between checking
  // ctx.Done() and blocking.
  return ctx.OnCancel([this] {
    std::scoped_lock lock(mu_);
    changed_.notify_all();
  });
}

void ScriptedServer::Hold(std::unique_lock<std::mutex>& lock, const Context& ctx) {
  holding_ = true;
  changed_.notify_all();
  // released_ is cleared after waking, so one Release lets exactly one held answer through; a
  // Release while nothing is held lets the next hold pass at once.
  changed_.wait(lock, [&] { return released_ || stopping_ || ctx.Done(); });
  holding_ = false;
  released_ = false;
}

void ScriptedServer::Answer(const Context& ctx, const web::Request& request, web::Response& response,
                            const LiveAnswer& live) {
  const auto wake = WakeOnHangUp(ctx);
  // Read before taking mu_: the server's loop delivers the body, and a
  // hang-up on that loop takes mu_ to wake the waiters.
  const auto body = request.Body(64 << 20);
  Scripted reply;
  {
    std::unique_lock lock(mu_);
    requests_.push_back(Recorded{request.method, request.path, request.target,
                                 body ? std::string(*body) : std::string(), request.headers});
    // Counts answers in progress; a delayed answer still counts, and at_once_ drops again before
    // any hold.
    most_at_once_ = std::max(most_at_once_, ++at_once_);
    if (!script_.empty()) {
      reply = std::move(script_.front());
      script_.pop_front();
    } else {
      // live sees the request that was just recorded.
      reply = live ? live(requests_.back()) : default_;
    }
    if (reply.delay.count() > 0) {
      changed_.wait_for(lock, reply.delay, [&] { return stopping_ || ctx.Done(); });
    }
    --at_once_;
    // A plain answer holds only when hold_before is 0; a stream holds inside WritePieces instead.
    if (reply.pieces.empty() && reply.hold_before == 0) Hold(lock, ctx);
    // A client that left during the delay or the hold gets nothing written and is counted as one
    // hang-up.
    if (ctx.Done()) {
      ++hang_ups_;
      changed_.notify_all();
      return;
    }
  }
  response.status = reply.status;
  for (const auto& [name, value] : reply.headers) response.headers.Set(name, value);
  if (reply.pieces.empty()) {
    response.Send(reply.body, reply.content_type);
    return;
  }
  response.headers.Set("Content-Type", reply.content_type);
  response.headers.Set("Cache-Control", "no-cache");
  // The reply is moved into the writer so that its pieces outlive Answer.
  response.chunks = [this, reply = std::move(reply)](web::ChunkWriter& out) { WritePieces(reply, out); };
}

void ScriptedServer::WritePieces(const Scripted& reply, web::ChunkWriter& out) {
  const auto wake = WakeOnHangUp(out.context());
  for (size_t i = 0; i < reply.pieces.size(); ++i) {
    // The default hold_before of SIZE_MAX matches no index, so the stream never holds.
    if (i == reply.hold_before) {
      std::unique_lock lock(mu_);
      Hold(lock, out.context());
    }
    // With repeat_times set to SIZE_MAX, this loop ends only when a write fails or the client
    // goes.
    const size_t times = i == reply.repeat_piece ? reply.repeat_times : 1;
    for (size_t n = 0; n < times; ++n) {
      // A failed write or a cancelled context stops the stream and counts one hang-up.
      if (out.context().Done() || !out.Write(reply.pieces[i])) {
        std::scoped_lock lock(mu_);
        ++hang_ups_;
        changed_.notify_all();
        return;
      }
    }
  }
}

void ScriptedServer::Release() {
  std::scoped_lock lock(mu_);
  released_ = true;
  changed_.notify_all();
}

bool ScriptedServer::Holding() const {
  std::scoped_lock lock(mu_);
  return holding_;
}

bool ScriptedServer::WaitForHold(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, timeout, [&] { return holding_; });
}

size_t ScriptedServer::HangUps() const {
  std::scoped_lock lock(mu_);
  return hang_ups_;
}

bool ScriptedServer::WaitForHangUps(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, timeout, [&] { return hang_ups_ >= count; });
}

}  // namespace kv::testing

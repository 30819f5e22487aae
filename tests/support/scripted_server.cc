#include "support/scripted_server.h"

#include <algorithm>
#include <cctype>

namespace kv::testing {

std::string Recorded::Header(const std::string& name) const { return headers.Get(name); }

bool Recorded::HasHeader(const std::string& name) const { return headers.Has(name); }

json::Json Recorded::Json() const {
  auto parsed = json::Parse(body);
  return parsed ? *parsed : json::Json();
}

ScriptedServer::ScriptedServer() = default;

ScriptedServer::~ScriptedServer() {
  {
    std::scoped_lock lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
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
  return requests_.empty() ? Recorded{} : requests_.back();
}

size_t ScriptedServer::MostAtOnce() const {
  std::scoped_lock lock(mu_);
  return most_at_once_;
}

void ScriptedServer::Route(const std::string& method, const std::string& pattern) {
  server_.Handle(method, pattern,
                 [this](const web::Request& request, web::Response& response) { Answer(request, response); });
}

void ScriptedServer::Answer(const web::Request& request, web::Response& response) {
  Scripted reply;
  {
    std::unique_lock lock(mu_);
    const auto body = request.Body(64 << 20);
    requests_.push_back(Recorded{request.method, request.path, request.target,
                                 body ? std::string(*body) : std::string(), request.headers});
    most_at_once_ = std::max(most_at_once_, ++at_once_);
    if (!script_.empty()) {
      reply = std::move(script_.front());
      script_.pop_front();
    } else {
      reply = default_;
    }
    if (reply.delay.count() > 0) {
      wake_.wait_for(lock, reply.delay, [this] { return stopping_; });
    }
    --at_once_;
  }
  response.status = reply.status;
  for (const auto& [name, value] : reply.headers) response.headers.Set(name, value);
  if (reply.pieces.empty()) {
    response.Send(reply.body, reply.content_type);
    return;
  }
  response.headers.Set("Content-Type", reply.content_type);
  response.headers.Set("Cache-Control", "no-cache");
  response.chunks = [this, reply = std::move(reply)](web::ChunkWriter& out) { WritePieces(reply, out); };
}

void ScriptedServer::WritePieces(const Scripted& reply, web::ChunkWriter& out) {
  // A client that leaves wakes a held stream at once.
  auto wake = out.context().OnCancel([this] {
    std::scoped_lock lock(mu_);
    changed_.notify_all();
  });
  for (size_t i = 0; i < reply.pieces.size(); ++i) {
    if (i == reply.hold_before) {
      std::unique_lock lock(mu_);
      holding_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return released_ || stopping_ || out.context().Done(); });
      holding_ = false;
      released_ = false;
    }
    const size_t times = i == reply.repeat_piece ? reply.repeat_times : 1;
    for (size_t n = 0; n < times; ++n) {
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

size_t ScriptedServer::HangUps() const {
  std::scoped_lock lock(mu_);
  return hang_ups_;
}

bool ScriptedServer::WaitForHangUps(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, timeout, [&] { return hang_ups_ >= count; });
}

}  // namespace kv::testing

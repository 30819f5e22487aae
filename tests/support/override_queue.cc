/*
 * Serves queued Scripted answers ahead of a protocol fake's own logic. Answer records each
 * request, then pops the oldest queued reply, if there is one, and writes it. One mutex guards
 * both the queue and the record, so Enqueue, Requests and Count from the test thread interleave
 * with handler calls, and the destructor ends any pending delay.
 */
#include "support/override_queue.h"

namespace kv::testing {

Scripted Reply(int status, std::string body, std::string content_type) {
  Scripted reply;
  reply.status = status;
  reply.body = std::move(body);
  reply.content_type = std::move(content_type);
  return reply;
}

OverrideQueue::~OverrideQueue() {
  {
    std::scoped_lock lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
}

void OverrideQueue::Enqueue(Scripted reply) {
  std::scoped_lock lock(mu_);
  script_.push_back(std::move(reply));
}

// Every request is recorded, even when nothing is queued and false sends the caller back to its
// own answer, so Count and Requests see all traffic.
bool OverrideQueue::Answer(const web::Request& request, web::Response& response) {
  Scripted reply;
  {
    std::unique_lock lock(mu_);
    const auto body = request.Body(64 << 20);
    requests_.push_back(Recorded{request.method, request.path, request.target,
                                 body ? std::string(*body) : std::string(), request.headers});
    if (script_.empty()) return false;
    reply = std::move(script_.front());
    script_.pop_front();
    if (reply.delay.count() > 0) wake_.wait_for(lock, reply.delay, [this] { return stopping_; });
  }
  // Only status, headers, body and content type are used here; the pieces, hold and repeat fields
  // of a Scripted have no effect.
  response.status = reply.status;
  for (const auto& [name, value] : reply.headers) response.headers.Set(name, value);
  response.Send(reply.body, reply.content_type);
  return true;
}

std::vector<Recorded> OverrideQueue::Requests() const {
  std::scoped_lock lock(mu_);
  return requests_;
}

size_t OverrideQueue::Count(const std::string& path) const {
  std::scoped_lock lock(mu_);
  size_t n = 0;
  for (const Recorded& r : requests_) n += r.path == path ? 1 : 0;
  return n;
}

}  // namespace kv::testing

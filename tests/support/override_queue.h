// OverrideQueue: scripted answers that a protocol fake gives instead of its
// own logic, in order, for failure cases (bad bodies, odd statuses, slow
// answers). Records every request it sees. Safe from the server's handler
// threads and the test thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "support/scripted_server.h"

namespace kv::testing {

// A scripted answer with this status and body.
Scripted Reply(int status, std::string body, std::string content_type = "application/json");

class OverrideQueue {
 public:
  ~OverrideQueue();

  // The next request gets `reply` instead of the fake's own answer.
  void Enqueue(Scripted reply);
  // Records the request; when an override is queued, writes it into
  // `response` and returns true.
  bool Answer(const web::Request& request, web::Response& response);

  std::vector<Recorded> Requests() const;
  size_t Count(const std::string& path) const;

 private:
  mutable std::mutex mu_;
  std::condition_variable wake_;  // ends delays when the fake goes away
  bool stopping_ = false;
  std::deque<Scripted> script_;
  std::vector<Recorded> requests_;
};

}  // namespace kv::testing

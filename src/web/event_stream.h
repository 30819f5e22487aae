// EventStream: a long-lived response body (server-sent events) that the
// server writes from its own loop, so an open stream holds no thread. Its
// messages are whole states: while the client is slow, a newer message
// replaces one not yet sent, so a stalled client costs one message of
// memory. Safe from any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace kv::web {

class EventStream {
 public:
  using Message = std::shared_ptr<const std::string>;

  // Queues `message`, replacing an unsent one.
  void Send(Message message);
  // Queues `message` only when nothing waits to be sent (keep-alive
  // comments); returns whether it was queued.
  bool SendIfIdle(Message message);
  // Ends the stream: what is queued goes out, then the response ends.
  void End();
  // Whether the client left or the stream ended.
  bool Gone() const;
  // Runs `done` once, when the client leaves or the stream ends (at once if
  // it already has). Called without the stream's lock held.
  void OnGone(std::function<void()> done);

  // For the server: `wake` is called (from any thread) whenever there is
  // something new to write.
  void Bind(std::function<void()> wake);
  // For the server: the next message to write, if any; `ended` tells that
  // the stream is over once nothing is left.
  Message Next(bool& ended);
  // For the server: the client has gone or the connection closed.
  void Closed();

 private:
  void Wake(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mu_;  // guards everything below
  Message pending_;
  bool ended_ = false;
  bool gone_ = false;
  std::function<void()> wake_;
  std::function<void()> on_gone_;
};

}  // namespace kv::web

// LiveUpdates: the dashboard's state as encoded text, and its open event
// streams. The state is encoded at most once per change, and that one text
// serves every stream and every GET of the state. After each change (once a
// burst of changes has settled) every stream gets it; a stream with nothing
// to say for a while gets a keep-alive comment. The publishing thread starts
// with the first stream. Safe from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/context.h"
#include "base/signal.h"
#include "web/event_stream.h"

namespace kv::app {

// The dashboard state as encoded for one version of it.
struct EncodedState {
  uint64_t version = 0;  // the changes announced before it was encoded
  std::string body;      // the JSON text and a newline, as GET /api/state answers
  std::shared_ptr<const std::string> event;  // the same JSON as one event
};

class LiveUpdates {
 public:
  // `state` gives the dashboard state's JSON text; `keep_alive` is asked
  // once, when publishing starts.
  LiveUpdates(std::function<std::string()> state, std::chrono::milliseconds settle,
              std::function<std::chrono::milliseconds()> keep_alive);
  // Ends every stream and stops publishing.
  ~LiveUpdates();

  // A new stream that starts with the state as it is now.
  std::shared_ptr<web::EventStream> Open();
  // Something the dashboard shows has changed.
  void Changed();
  // The state with every change announced so far, encoded only when no
  // change came since the last encoding; callers meanwhile wait for it.
  std::shared_ptr<const EncodedState> Current();
  // Streams whose client is still there.
  size_t Count();
  // Ends every open stream; later ones are served as before.
  void EndStreams();

 private:
  struct Listener {
    std::shared_ptr<web::EventStream> stream;
    Context::Clock::time_point last_sent;
  };
  // Shared with the streams' farewell callbacks, which may outlive this.
  struct Listeners {
    std::mutex mu;  // guards list
    std::vector<Listener> list;
  };
  void Publish(const Context& ctx);

  // Constant after construction.
  const std::function<std::string()> state_;
  const std::chrono::milliseconds settle_;
  const std::function<std::chrono::milliseconds()> keep_alive_;
  const Context ctx_ = Context::Background().WithCancel();

  Signal changed_;
  std::atomic<uint64_t> version_{0};  // changes announced so far
  std::mutex encode_mu_;  // held for an encoding; guards cached_
  std::shared_ptr<const EncodedState> cached_;
  const std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
  std::mutex mu_;  // guards publisher_
  std::jthread publisher_;
};

// One server-sent event carrying `json`.
std::string EventText(const std::string& json);

}  // namespace kv::app

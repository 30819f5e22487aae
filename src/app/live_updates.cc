/*
 * Keeps one cached encoding of the dashboard state and fans it out to server-sent event streams.
 * Changed bumps an atomic version and signals the publisher thread, which the first Open starts.
 * Current encodes again, under encode_mu_, only when the version has moved. Publish waits, lets a
 * burst settle, sends the current event to every stream, and sends comments to idle ones.
 * Listeners live in a shared block so that a stream's OnGone callback can still run after this
 * object is gone.
 */
#include "app/live_updates.h"

#include <algorithm>

namespace kv::app {

std::string EventText(const std::string& json) { return "data: " + json + "\n\n"; }

LiveUpdates::LiveUpdates(std::function<std::string()> state, std::chrono::milliseconds settle,
                         std::function<std::chrono::milliseconds()> keep_alive)
    : state_(std::move(state)), settle_(settle), keep_alive_(std::move(keep_alive)) {}

LiveUpdates::~LiveUpdates() {
  // Cancelling first makes Publish's waits return, so the join below finishes, and makes Open end
  // any new stream at once.
  ctx_.Cancel();
  {
    std::scoped_lock lock(mu_);
    if (publisher_.joinable()) publisher_.join();
  }
  EndStreams();
}

void LiveUpdates::EndStreams() {
  std::vector<Listener> listeners;
  {
    std::scoped_lock lock(listeners_->mu);
    listeners.swap(listeners_->list);
  }
  for (auto& listener : listeners) listener.stream->End();
}

std::shared_ptr<web::EventStream> LiveUpdates::Open() {
  auto stream = std::make_shared<web::EventStream>();
  {
    std::scoped_lock lock(mu_);
    if (ctx_.Done()) {
      stream->End();
      return stream;
    }
    // The thread gets its own copy of ctx_, so the destructor's Cancel stops it.
    if (!publisher_.joinable()) publisher_ = std::jthread([this, ctx = ctx_] { Publish(ctx); });
  }
  {
    std::scoped_lock lock(listeners_->mu);
    listeners_->list.push_back({stream, Context::Clock::now()});
  }
  // Listening before the first state is taken, so no change can fall
  // between them.
  stream->Send(Current()->event);
  stream->OnGone([weak = std::weak_ptr<Listeners>(listeners_), raw = stream.get()] {
    const auto listeners = weak.lock();
    if (!listeners) return;
    std::scoped_lock lock(listeners->mu);
    std::erase_if(listeners->list, [&](const Listener& listener) { return listener.stream.get() == raw; });
  });
  return stream;
}

void LiveUpdates::Changed() {
  // Counted before the signal, so the publisher never finds the old text
  // still current.
  ++version_;
  changed_.notify();
}

std::shared_ptr<const EncodedState> LiveUpdates::Current() {
  std::scoped_lock lock(encode_mu_);
  // Read before encoding: a change announced during it makes this text old.
  const uint64_t version = version_.load();
  // If version_ moves while state_() runs, the older value stays stored with the text, so the next
  // caller sees a mismatch and encodes again.
  if (cached_ && cached_->version == version) return cached_;
  auto encoded = std::make_shared<EncodedState>();
  encoded->version = version;
  std::string json = state_();
  encoded->event = std::make_shared<const std::string>(EventText(json));
  json += '\n';
  encoded->body = std::move(json);
  cached_ = std::move(encoded);
  return cached_;
}

size_t LiveUpdates::Count() {
  std::scoped_lock lock(listeners_->mu);
  return listeners_->list.size();
}

void LiveUpdates::Publish(const Context& ctx) {
  const auto keep_alive = keep_alive_();
  const auto comment = std::make_shared<const std::string>(": keep-alive\n\n");
  // Streams that are due something, marked as sent to now.
  auto take = [&](bool only_idle) {
    std::vector<std::shared_ptr<web::EventStream>> due;
    std::scoped_lock lock(listeners_->mu);
    const auto now = Context::Clock::now();
    for (auto& listener : listeners_->list) {
      // Each stream's own last_sent decides; a stream that just got the state event is therefore
      // not sent a comment in the same pass.
      if (only_idle && now - listener.last_sent < keep_alive) continue;
      due.push_back(listener.stream);
      listener.last_sent = now;
    }
    return due;
  };
  while (!ctx.Done()) {
    // Waking at least every half keep-alive means an idle stream gets its comment between one and
    // one and a half keep-alives after its last send. With 25 s, that is 25 to 37.5 s.
    if (changed_.wait_for(ctx, keep_alive / 2) == Signal::Wake::kSignalled) {
      // Let a burst of changes settle into one event.
      if (!ctx.SleepFor(settle_)) return;
      (void)changed_.try_take();
      const auto streams = take(false);
      if (!streams.empty()) {
        const auto text = Current()->event;
        for (const auto& stream : streams) stream->Send(text);
      }
    }
    for (const auto& stream : take(true)) stream->SendIfIdle(comment);
  }
}

}  // namespace kv::app

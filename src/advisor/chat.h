// Chat: one coach conversation about one character, and the turn rules both
// vendors' conversations share (ChatTurns): the game state is sent again
// only when it changed, a failed turn leaves the history as it was, and a
// long conversation starts afresh. A conversation runs one turn at a time
// (its own lock, held for the whole turn); use it from any thread.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/result.h"
#include "contract/snapshot.h"

namespace kv::advisor {

// The most history messages a conversation keeps (20 turns).
inline constexpr size_t kMaxChatHistory = 40;

// The task section of chat requests.
extern const std::string_view kChatSection;
// The coaching text followed by kChatSection.
const std::string& ChatSystemPrompt();

// Receives each piece of the reply while it streams.
using ChatDelta = std::function<void(std::string_view piece)>;

class Chat {
 public:
  virtual ~Chat() = default;
  // One turn: `message` with, when `snapshot` is given and its state text
  // changed since the last turn, the game state first. Returns the whole
  // reply; `on_delta` (may be empty) gets its pieces as they arrive.
  virtual Result<std::string> Send(const Context& ctx, const contract::Snapshot* snapshot,
                                   std::string_view message, const ChatDelta& on_delta) = 0;
};

// The user text of a turn: "Current game snapshot:" and the state text when
// that differs from `last_seen` (which then takes it), then the message.
std::string ChatUserText(const contract::Snapshot* snapshot, std::string_view message,
                         std::string& last_seen);

// One streamed reply: its text and the assistant message the history keeps.
template <class Message>
struct ChatReply {
  std::string text;
  Message message;
};

// The turn rules; a vendor's conversation supplies its message form and
// its streamed call.
template <class Message>
class ChatTurns : public Chat {
 public:
  Result<std::string> Send(const Context& ctx, const contract::Snapshot* snapshot,
                           std::string_view message, const ChatDelta& on_delta) final {
    std::scoped_lock lock(mu_);
    std::string user = ChatUserText(snapshot, message, lastSeen_);
    auto reply = Stream(ctx, history_, user, on_delta);
    if (!reply) {
      // The model may not have seen the state: send it again next turn.
      lastSeen_.clear();
      return reply.error();
    }
    if (!Keeps(*reply)) {
      // Nothing worth remembering; the next turn carries the state again.
      lastSeen_.clear();
      return std::move(reply->text);
    }
    history_.push_back(UserMessage(std::move(user)));
    history_.push_back(std::move(reply->message));
    if (history_.size() > kMaxChatHistory) {
      history_.clear();
      lastSeen_.clear();
    }
    return std::move(reply->text);
  }

 protected:
  // Streams the reply to `history` followed by the user text `user`;
  // failures come back as the vendor's user errors.
  virtual Result<ChatReply<Message>> Stream(const Context& ctx, const std::vector<Message>& history,
                                            const std::string& user, const ChatDelta& on_delta) = 0;
  virtual Message UserMessage(std::string text) const = 0;
  // Whether a successful reply goes into the history.
  virtual bool Keeps(const ChatReply<Message>& /*reply*/) const { return true; }

 private:
  std::mutex mu_;  // held for a whole turn; guards the members below
  std::vector<Message> history_;  // user and assistant messages, oldest first
  std::string lastSeen_;          // the state text the model last got
};

}  // namespace kv::advisor

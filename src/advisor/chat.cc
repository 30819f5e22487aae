#include "advisor/chat.h"

#include "advisor/advice.h"
#include "advisor/state_text.h"

namespace kv::advisor {

const std::string_view kChatSection =
    "\nYou are chatting with the player on a second screen while they play. Answer like an expert "
    "friend: direct, practical, short (usually 2-6 sentences or a short list). Plain text with simple "
    "dashes for lists; no tables or headers. The latest game snapshot is included whenever it changed. "
    "If the snapshot is old or missing something you need, say what to check in game.";

const std::string& ChatSystemPrompt() {
  static const std::string prompt = std::string(kCoachPrompt) + std::string(kChatSection);
  return prompt;
}

std::string ChatUserText(const contract::Snapshot* snapshot, std::string_view message,
                         std::string& last_seen) {
  std::string user;
  if (snapshot != nullptr) {
    std::string state = StateText(*snapshot);
    if (state != last_seen) {
      user = "Current game snapshot:\n" + state + "\n\n";
      last_seen = std::move(state);
    }
  }
  user += message;
  return user;
}

}  // namespace kv::advisor

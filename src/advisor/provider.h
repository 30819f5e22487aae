// Provider: an AI backend that gives in-game advice, and the optional
// capabilities a caller tests for with dynamic_cast. Built providers hold no
// per-call state; share them between threads freely.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "advisor/chat.h"
#include "base/context.h"
#include "base/result.h"
#include "config/settings.h"
#include "contract/inbox.h"
#include "contract/snapshot.h"

namespace kv::advisor {

class Provider {
 public:
  virtual ~Provider() = default;

  // In-game advice for one snapshot: only headline, steps, tips, skips and
  // answer are filled. Errors meant for the player are user errors.
  virtual Result<contract::Inbox> Advise(const Context& ctx,
                                         const contract::Snapshot& snapshot) const = 0;
  // The backend's display name, stored as the advice's source.
  virtual std::string Name() const = 0;
  // A new, empty conversation with the coach.
  virtual std::shared_ptr<Chat> NewChat() const = 0;
};

// A provider that can prove key, model and network work with one cheap
// authenticated call.
class Checker {
 public:
  virtual ~Checker() = default;
  virtual Status Check(const Context& ctx) const = 0;
};

// Builds the provider for a key and the settings; does no network work.
using ProviderFactory = std::function<Result<std::shared_ptr<Provider>>(
    const std::string& key, const config::Settings& settings)>;

// The display name of a provider id: "Wayloom Coach", "Claude (Anthropic)",
// "OpenAI", "Mistral"; unknown ids are shown as Claude, which the settings
// fall back to.
std::string_view ProviderName(std::string_view id);

}  // namespace kv::advisor

// Choosing the AI backend from the settings: the provider factory, the key
// each choice uses, the coach's address, model-name checking, and storing a
// key after a live check. The application core caches the provider; these
// functions keep no state and are safe from any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "advisor/provider.h"
#include "base/context.h"
#include "config/settings.h"
#include "config/settings_store.h"

namespace kv::advisor {

// The hosted coach's models.
inline constexpr std::string_view kCoachClaudeModel = "claude-haiku-5-5";
inline constexpr std::string_view kCoachOpenAIModel = "gpt-5-mini";

// The account service's address: KV_COACH_SERVER when set and not empty,
// else the build's service host; trailing "/" removed. Empty means the build
// has no service and the hosted coach is off.
std::string CoachServer();

// Whether the account token may travel to `server`: https, or plain http
// only to this computer (127.0.0.0/8, ::1, localhost). False for "".
bool SafeForToken(std::string_view server);
inline constexpr std::string_view kPlainHttpServer =
    "the Wayloom service address must start with https:// (http:// only for this computer itself)";

// The provider for `settings` with `key` (the account token for the coach).
// The application core's provider factory. Fails only when the coach is
// chosen in a build without a service address.
Result<std::shared_ptr<Provider>> ClaudeFactory(const std::string& key,
                                                const config::Settings& settings);

// The key the chosen provider uses: the account token for the coach, else
// the provider's key from the environment or the store.
Result<std::string> keyFor(const config::Store& store, const config::Settings& settings);

// A model name typed by the user or synced from the account, trimmed; ""
// when longer than 80 bytes or holding anything but ASCII letters, digits
// and - . / : _.
std::string cleanModel(std::string_view text);

// A stored key's masked form: "set" for keys of 11 bytes or fewer, else the
// first 7 bytes, "…" and the last 4; "" for no key.
std::string MaskKey(std::string_view key);

// Stores `key` for `provider` ("anthropic", "openai" or "mistral") after a
// live check: a non-empty key builds a throw-away provider with `factory`
// for the settings with that provider chosen and runs its Check with a
// 20-second limit; a failed check stores nothing. An empty key removes the
// stored one without a check. Logging and telling the dashboard are the
// caller's.
Status CheckAndStoreKey(const Context& ctx, config::Store& store, const ProviderFactory& factory,
                        const std::string& provider, const std::string& key);

}  // namespace kv::advisor

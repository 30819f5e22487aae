/*
 * Turns the settings into a working AI backend. ClaudeFactory picks the client from aiProvider,
 * and keyFor finds the matching stored key or account token. CheckAndStoreKey builds a throw-away
 * provider through a factory to test a new key before saving it. CoachServer and SafeForToken
 * decide where the account token goes and whether it may go there. cleanModel and MaskKey shape
 * model names and keys for storing and showing.
 */
#include "advisor/selection.h"

#include <cstdlib>

#include <fmt/format.h>

#include "advisor/anthropic_client.h"
#include "advisor/claude.h"
#include "advisor/compat.h"
#include "contract/clean.h"
#include "platform/net.h"

#ifndef KV_SERVICE_HOST
// An empty default means no service host: CoachServer then returns "" unless the environment sets
// one, and ClaudeFactory refuses the coach.
#define KV_SERVICE_HOST ""
#endif

namespace kv::advisor {

namespace {

// The provider ids with keys of their own; anything else means Claude.
std::string KeyProvider(const std::string& ai_provider) {
  // Only these two ids have keys of their own; every other value, "" included, reads the Anthropic
  // key.
  if (ai_provider == "openai" || ai_provider == "mistral") return ai_provider;
  return "anthropic";
}

}  // namespace

std::string CoachServer() {
  const char* value = std::getenv("KV_COACH_SERVER");
  // An unset variable and an empty one both fall back to the build's host.
  std::string address = value != nullptr && *value != '\0' ? value : KV_SERVICE_HOST;
  return TrimTrailingSlashes(std::move(address));
}

bool SafeForToken(std::string_view server) {
  if (server.starts_with("https://")) return true;
  if (!server.starts_with("http://")) return false;
  std::string_view authority = server.substr(7);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string host;
  // A bracketed IPv6 literal: "[::1]:8080" gives host "::1"; a missing ']' refuses the server.
  if (authority.starts_with("[")) {
    const size_t end = authority.find(']');
    if (end == std::string_view::npos) return false;
    host = std::string(authority.substr(1, end - 1));
  } else {
    host = std::string(authority.substr(0, authority.find(':')));
  }
  // Lower-cased so "LocalHost" matches the "localhost" test below.
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return host == "localhost" || platform::RangeOf(host) == platform::AddressRange::kLoopback;
}

Result<std::shared_ptr<Provider>> ClaudeFactory(const std::string& key,
                                                const config::Settings& settings) {
  // One effort string, derived from the speed setting, is passed to whichever backend is built.
  const std::string effort(config::EffortFor(settings.speed));
  const std::string& choice = settings.aiProvider;
  if (choice == "openai") {
    return std::shared_ptr<Provider>(NewCompat(OpenAIVendor(), key, settings.openaiModel, effort));
  }
  if (choice == "mistral") {
    return std::shared_ptr<Provider>(NewCompat(MistralVendor(), key, settings.mistralModel, effort));
  }
  // The coach's key is the account token, so the server must exist and pass SafeForToken before
  // any provider is built.
  if (choice == "coach") {
    const std::string server = CoachServer();
    if (server.empty()) return Error("this build has no Wayloom server");
    if (!SafeForToken(server)) return Error(std::string(kPlainHttpServer));
    // coachAPI "openai" goes through the service's OpenAI-compatible path with the account's
    // model, or kCoachOpenAIModel when it is empty. Any other value uses the hosted Claude path
    // with the fixed kCoachClaudeModel.
    if (settings.coachAPI == "openai") {
      const std::string model =
          settings.coachModel.empty() ? std::string(kCoachOpenAIModel) : settings.coachModel;
      return std::shared_ptr<Provider>(
          NewCompat(HostedVendor(server + "/ai/openai/v1"), key, model, effort));
    }
    return std::shared_ptr<Provider>(
        NewHosted(server + "/ai/", key, std::string(kCoachClaudeModel), effort));
  }
  // Every other choice, unknown ids included, gets Claude with settings.model.
  return std::shared_ptr<Provider>(NewClaude(key, settings.model, effort));
}

Result<std::string> keyFor(const config::Store& store, const config::Settings& settings) {
  if (settings.aiProvider == "coach") {
    auto credentials = store.CoachToken();
    if (!credentials) return credentials.error();
    // A stored but empty token means the player has not signed in; this becomes a message they can
    // act on.
    if (credentials->token.empty()) {
      return Error("sign in to Wayloom Coach in Settings, or use your own AI key");
    }
    return credentials->token;
  }
  const std::string provider = KeyProvider(settings.aiProvider);
  auto key = store.ProviderKey(provider);
  if (!key) return key.error();
  // The message names the provider through ProviderName, so "openai" reads as "OpenAI".
  if (key->empty()) {
    return Error(fmt::format("add your {} API key in Wayloom Companion's Settings",
                             ProviderName(provider)));
  }
  return key;
}

std::string cleanModel(std::string_view text) {
  const std::string_view trimmed = contract::TrimSpace(text);
  // The 80-byte limit applies after trimming; a rejected name becomes "", never a partly cleaned
  // one.
  if (trimmed.size() > 80) return {};
  for (const char c : trimmed) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '/' || c == ':' || c == '_';
    if (!ok) return {};
  }
  return std::string(trimmed);
}

std::string MaskKey(std::string_view key) {
  if (key.empty()) return {};
  // Short keys show only "set", so the mask never shows most of a key. A 20-byte key shows its
  // first 7 bytes, "…" and its last 4.
  if (key.size() <= 11) return "set";
  std::string mask(key.substr(0, 7));
  // The ellipsis is three bytes in UTF-8, so the mask is 14 bytes long.
  mask += "\u2026";
  mask += key.substr(key.size() - 4);
  return mask;
}

Status CheckAndStoreKey(const Context& ctx, config::Store& store, const ProviderFactory& factory,
                        const std::string& provider, const std::string& key) {
  // An empty key skips building and checking and goes straight to SetProviderKey.
  if (!key.empty()) {
    config::Settings settings = store.Settings();
    // The check runs with `provider` chosen, whatever the user's current choice is, so the factory
    // builds the backend this key belongs to.
    settings.aiProvider = provider;
    auto built = factory(key, settings);
    if (!built) return built.error();
    // Providers that do not implement Checker are stored without any live call.
    if (const auto* checker = dynamic_cast<const Checker*>(built->get()); checker != nullptr) {
      // The 20-second limit is derived from the caller's ctx, so an earlier deadline or
      // cancellation on ctx still applies.
      const Context check_ctx = ctx.WithTimeout(std::chrono::seconds(20));
      if (auto checked = checker->Check(check_ctx); !checked) return checked.error();
    }
  }
  return store.SetProviderKey(provider, key);
}

}  // namespace kv::advisor

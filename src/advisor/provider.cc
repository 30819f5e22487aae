/*
 * Maps a provider id to its display name; every id not listed here, "anthropic" and "" among them,
 * shows as Claude.
 */
#include "advisor/provider.h"

namespace kv::advisor {

std::string_view ProviderName(std::string_view id) {
  if (id == "coach") return "Wayloom Coach";
  if (id == "openai") return "OpenAI";
  if (id == "mistral") return "Mistral";
  return "Claude (Anthropic)";
}

}  // namespace kv::advisor

/*
 * Checks a pasted API key's shape for the chosen provider before it is stored. Two providers are
 * recognised by a fixed key prefix and the third by length and lack of blanks; any other provider
 * name is refused.
 */
#include "app/api_key_shape.h"

#include <fmt/format.h>

#include "advisor/ai_view.h"

namespace kv::app {

std::string KeyComplaint(const std::string& provider, std::string_view key) {
  if (provider == "anthropic") {
    if (key.starts_with(advisor::kAnthropicKeyPrefix)) return {};
    return fmt::format("that doesn't look like an Anthropic API key (they start with {})",
                       advisor::kAnthropicKeyPrefix);
  }
  if (provider == "openai") {
    if (key.starts_with(advisor::kOpenAIKeyPrefix)) return {};
    return fmt::format("that doesn't look like an OpenAI API key (they start with {})",
                       advisor::kOpenAIKeyPrefix);
  }
  if (provider == "mistral") {
    // Needs at least 20 characters and no space or tab, so a 19-character key, or one with an
    // inner space, gets the complaint.
    if (key.size() >= 20 && key.find_first_of(" \t") == std::string_view::npos) return {};
    return "that doesn't look like a Mistral API key";
  }
  return "unknown AI provider";
}

}  // namespace kv::app

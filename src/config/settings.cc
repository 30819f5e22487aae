/*
 * Maps a speed word to an effort level and a provider name to the environment variable that holds
 * its key. Unknown input gives an empty view, which callers take to mean invalid.
 */
#include "config/settings.h"

#include <cstdlib>
#include <string>

namespace kv::config {

std::string_view EffortFor(std::string_view speed) {
  if (speed == "fast") return "low";
  if (speed == "balanced") return "medium";
  if (speed == "thorough") return "high";
  return "";
}

bool KeyInEnvironment(std::string_view provider) {
  const std::string_view variable = KeyVariable(provider);
  if (variable.empty()) return false;
  const char* value = std::getenv(std::string(variable).c_str());
  // A variable that is set but empty counts the same as an unset one.
  return value != nullptr && *value != '\0';
}

std::string_view KeyVariable(std::string_view provider) {
  if (provider == "anthropic") return "ANTHROPIC_API_KEY";
  if (provider == "openai") return "OPENAI_API_KEY";
  if (provider == "mistral") return "MISTRAL_API_KEY";
  return "";
}

}  // namespace kv::config

#include "config/settings.h"

namespace kv::config {

std::string_view EffortFor(std::string_view speed) {
  if (speed == "fast") return "low";
  if (speed == "balanced") return "medium";
  if (speed == "thorough") return "high";
  return "";
}

std::string_view KeyVariable(std::string_view provider) {
  if (provider == "anthropic") return "ANTHROPIC_API_KEY";
  if (provider == "openai") return "OPENAI_API_KEY";
  if (provider == "mistral") return "MISTRAL_API_KEY";
  return "";
}

}  // namespace kv::config

#include "desktop/external_address.h"

#include <algorithm>

namespace kv::desktop {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

}  // namespace

bool IsExternalWebAddress(std::string_view text) {
  if (text.empty() || text.size() > kMaxExternalAddress) return false;
  // Spaces and control characters have no place in an address; a browser
  // or the opener could read them as a second argument or a new line.
  const bool unsafe = std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
  if (unsafe) return false;
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || !IsAsciiLetter(text[0])) return false;
  const std::string_view scheme = text.substr(0, colon);
  if (!EqualsIgnoringCase(scheme, "http") && !EqualsIgnoringCase(scheme, "https")) return false;
  // "//" and an authority whose host is not empty.
  std::string_view rest = text.substr(colon + 1);
  if (!rest.starts_with("//")) return false;
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  const std::string_view host = authority.substr(0, authority.starts_with('[') ? authority.find(']') + 1 : authority.find(':'));
  return !host.empty();
}

void OpenExternal(std::string_view text, const std::function<void(const std::string&)>& open) {
  if (IsExternalWebAddress(text)) open(std::string(text));
}

}  // namespace kv::desktop

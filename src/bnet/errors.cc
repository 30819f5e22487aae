/*
 * Defines the module's sentinel errors and bounds outside text to kMaxOutsideText bytes, trimmed
 * and cut on a UTF-8 character boundary.
 */
#include "bnet/errors.h"

#include "base/http_client.h"

namespace kv::bnet {

const Sentinel kNotFound{"not found in the Battle.net API"};
const Sentinel kSignInExpired{"Battle.net sign-in expired"};
const Sentinel kSignedOut{"signed out"};

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string OutsideText(std::string_view text) {
  text = Trim(text);
  if (text.size() <= kMaxOutsideText) return std::string(text);
  size_t end = kMaxOutsideText;
  // Back off continuation bytes so that no character is split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  // Trimming again removes white space that the cut may leave at the end.
  return std::string(Trim(text.substr(0, end)));
}

std::string StatusLine(int status) { return http::StatusLine(status); }

}  // namespace kv::bnet

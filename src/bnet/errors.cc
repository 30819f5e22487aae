#include "bnet/errors.h"

#include <map>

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
  return std::string(Trim(text.substr(0, end)));
}

std::string StatusLine(int status) {
  static const std::map<int, std::string_view> kReasons = {
      {200, "OK"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
      {307, "Temporary Redirect"}, {308, "Permanent Redirect"}, {400, "Bad Request"},
      {401, "Unauthorized"}, {403, "Forbidden"}, {404, "Not Found"},
      {405, "Method Not Allowed"}, {408, "Request Timeout"}, {429, "Too Many Requests"},
      {500, "Internal Server Error"}, {502, "Bad Gateway"}, {503, "Service Unavailable"},
      {504, "Gateway Timeout"}};
  const auto it = kReasons.find(status);
  std::string line = std::to_string(status);
  if (it != kReasons.end()) line += " " + std::string(it->second);
  return line;
}

}  // namespace kv::bnet

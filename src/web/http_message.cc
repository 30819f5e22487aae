/*
 * Implements case-insensitive header lookup, form-style query decoding and a lazily read, cached
 * request body. Param splits the raw query on '&' and '=', decoding each side with UnescapeQuery.
 */
#include "web/http_message.h"

#include <strings.h>

namespace kv::web {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  // Lengths must match first, because strncasecmp over a.size() bytes alone would accept `a` as a
  // prefix of `b`.
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string Headers::Get(std::string_view name) const {
  for (const auto& [key, value] : fields_) {
    if (SameName(key, name)) return value;
  }
  return {};
}

bool Headers::Has(std::string_view name) const {
  for (const auto& field : fields_) {
    if (SameName(field.first, name)) return true;
  }
  return false;
}

std::vector<std::string> Headers::All(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [key, value] : fields_) {
    if (SameName(key, name)) out.push_back(value);
  }
  return out;
}

void Headers::Set(std::string_view name, std::string value) {
  // Removes every case-insensitive match, then appends, so the field moves to the end of the
  // order.
  std::erase_if(fields_, [&](const auto& field) { return SameName(field.first, name); });
  fields_.emplace_back(std::string(name), std::move(value));
}

void Headers::Add(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }

std::string UnescapeQuery(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::optional<std::string> Request::Param(std::string_view name) const {
  std::string_view rest = query;
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    const size_t eq = pair.find('=');
    // Names are compared after decoding, so "a%62=1" matches "ab". A pair without '=' yields an
    // empty string rather than nullopt.
    if (UnescapeQuery(pair.substr(0, eq)) != name) continue;
    return eq == std::string_view::npos ? std::string() : UnescapeQuery(pair.substr(eq + 1));
  }
  return std::nullopt;
}

Result<std::string_view> Request::Body(size_t limit) const {
  // The first call's limit goes to the reader, and the result, error included, is cached. The size
  // check still runs on every call, so a later smaller limit can fail on a cached body.
  if (!body_) body_ = read_body ? read_body(limit) : Result<std::string>(std::string());
  if (!*body_) return body_->error();
  const std::string& body = **body_;
  if (body.size() > limit) return Error("http: request body too large");
  return std::string_view(body);
}

void Response::Send(std::string text, std::string_view content_type) {
  body = std::move(text);
  headers.Set("Content-Type", std::string(content_type));
}

}  // namespace kv::web

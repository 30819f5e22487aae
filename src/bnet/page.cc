/*
 * Builds the page shown after sign-in: a fixed dark-styled HTML shell around one paragraph, whose
 * message always passes through EscapeHTML first.
 */
#include "bnet/page.h"

namespace kv::bnet {

// Each of the five markup characters becomes an entity and every other byte is copied as is, so
// UTF-8 text passes through; for example a<b becomes a&lt;b.
std::string EscapeHTML(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '\'': out += "&#39;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&#34;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string SignInPage(std::string_view message) {
  std::string page =
      "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>Wayloom Companion</title></head>\n"
      "<body style=\"font:16px system-ui;padding:2rem;background:#111;color:#eee\">"
      "<h1>Wayloom Companion</h1><p>";
  page += EscapeHTML(message);
  page += "</p></body></html>\n";
  return page;
}

}  // namespace kv::bnet

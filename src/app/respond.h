// JSON answers and request bodies shared by every endpoint. Stateless.
#pragma once

#include "web/http_message.h"

#include <string>
#include <string_view>

#include "base/json_record.h"

namespace kv::app {

inline constexpr size_t kMaxJsonBody = 64 << 10;

// Writes `value` as JSON and a newline, with status 200 unless the handler
// set another one first.
void writeJSON(web::Response& response, const json::Json& value);
// The same for JSON text already written.
void writeJSONText(web::Response& response, std::string text);

template <class T>
void writeRecord(web::Response& response, const T& record) {
  writeJSONText(response, json::Encode(record));
}

// {"error": text} and a newline, with `status`.
void writeError(web::Response& response, int status, std::string_view text);

// Reads at most kMaxJsonBody bytes of the body as one JSON value into
// `target` (keys matched without regard to case, unknown keys ignored).
Status readJSONValue(const web::Request& request, json::Json& out, size_t limit = kMaxJsonBody);

template <class T>
Status readJSON(const web::Request& request, T& target, size_t limit = kMaxJsonBody) {
  json::Json value;
  if (auto s = readJSONValue(request, value, limit); !s) return s;
  return json::FromJson(value, target);
}

// Reads the body into `body`; false (with the 400 answered) when it cannot.
template <class T>
bool ReadBody(const web::Request& request, web::Response& response, T& body) {
  if (auto read = readJSON(request, body); !read) {
    writeError(response, 400, read.error().Text());
    return false;
  }
  return true;
}

}  // namespace kv::app

/*
 * Writes JSON or error bodies with a trailing newline, and reads one JSON request body within a
 * byte limit. A body of only white space is reported as EOF before parsing, and errors from Body
 * or json::Parse are passed back unchanged.
 */
#include "app/respond.h"

namespace kv::app {

void writeJSON(web::Response& response, const json::Json& value) {
  writeJSONText(response, json::Dump(value));
}

void writeJSONText(web::Response& response, std::string text) {
  text += '\n';
  response.Send(std::move(text), "application/json");
}

void writeError(web::Response& response, int status, std::string_view text) {
  // The status is set before Send, whereas writeJSON leaves whatever status the handler chose.
  response.status = status;
  json::Json body = json::Json::object();
  body["error"] = std::string(text);
  response.Send(json::Dump(body) + "\n", "application/json");
}

Status readJSONValue(const web::Request& request, json::Json& out, size_t limit) {
  auto body = request.Body(limit);
  if (!body) return body.error();
  // Like a streaming decoder: one value, white space around it allowed.
  const auto first = body->find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return Error("EOF");
  auto parsed = json::Parse(*body);
  if (!parsed) return parsed.error();
  out = std::move(*parsed);
  return Ok();
}

}  // namespace kv::app

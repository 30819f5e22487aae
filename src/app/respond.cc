#include "app/respond.h"

namespace kv::app {

void writeJSON(httplib::Response& response, const json::Json& value) {
  if (response.status == -1) response.status = 200;
  response.set_content(json::Dump(value) + "\n", "application/json");
}

void writeError(httplib::Response& response, int status, std::string_view text) {
  response.status = status;
  json::Json body = json::Json::object();
  body["error"] = std::string(text);
  response.set_content(json::Dump(body) + "\n", "application/json");
}

Status readJSONValue(const httplib::Request& request, json::Json& out, size_t limit) {
  if (request.body.size() > limit) return Error("http: request body too large");
  // Like a streaming decoder: one value, white space around it allowed.
  const auto first = request.body.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return Error("EOF");
  auto parsed = json::Parse(request.body);
  if (!parsed) return parsed.error();
  out = std::move(*parsed);
  return Ok();
}

}  // namespace kv::app

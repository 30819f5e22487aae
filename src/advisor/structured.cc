/*
 * Builds the JSON schema pieces for structured model answers and reads those answers back.
 * ObjectOf makes every listed property required and forbids any other, so a schema nested from it
 * is closed at each level. ParseAnswerObject accepts only a whole JSON object. It turns a parse
 * failure or a non-object into the user error kIncomplete, keeping the underlying error as its
 * cause.
 */
#include "advisor/structured.h"

namespace kv::advisor {

using json::Json;

namespace schema {

Json String() { return Json{{"type", "string"}}; }

Json Integer() { return Json{{"type", "integer"}}; }

Json StringEnum(std::span<const std::string_view> values) {
  Json list = Json::array();
  for (std::string_view value : values) list.push_back(std::string(value));
  return Json{{"type", "string"}, {"enum", std::move(list)}};
}

Json ObjectOf(Json properties) {
  Json required = Json::array();
  // required is taken from the properties' own keys, so adding a property also makes it required.
  for (const auto& item : properties.items()) required.push_back(item.key());
  return Json{{"type", "object"},
              {"properties", std::move(properties)},
              {"required", std::move(required)},
              {"additionalProperties", false}};
}

Json ArrayOf(Json items) { return Json{{"type", "array"}, {"items", std::move(items)}}; }

}  // namespace schema

Status CheckStopReason(std::string_view stop_reason) {
  if (stop_reason == "refusal") return Error::User(std::string(kDeclined));
  if (stop_reason == "max_tokens") return Error::User(std::string(kCutOff));
  return Ok();
}

std::string OneOf(std::string value, std::span<const std::string_view> allowed) {
  for (std::string_view entry : allowed) {
    if (entry == value) return value;
  }
  // A value outside the list becomes an empty string.
  return {};
}

Result<Json> ParseAnswerObject(std::string_view text) {
  auto parsed = json::Parse(text);
  // The parser's own error rides along as the cause behind the user sentence.
  if (!parsed) return Error::User(std::string(kIncomplete), parsed.error());
  if (!parsed->is_object()) {
    return Error::User(std::string(kIncomplete), Error("the answer is not a JSON object"));
  }
  return std::move(*parsed);
}

}  // namespace kv::advisor

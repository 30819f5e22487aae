// What every structured AI call shares, whatever it asks for: the pieces its
// JSON schema is built from, the Messages API stop reasons that leave no
// usable answer, and the reading of the answer's text into a record. Pure
// functions, safe from any thread.
#pragma once

#include <span>
#include <string_view>

#include "advisor/advice.h"
#include "base/json_record.h"
#include "base/result.h"

namespace kv::advisor::schema {

json::Json String();
json::Json Integer();
// A string that must be one of `values`.
json::Json StringEnum(std::span<const std::string_view> values);
// An object whose members are exactly `properties`, all required.
json::Json ObjectOf(json::Json properties);
json::Json ArrayOf(json::Json items);

}  // namespace kv::advisor::schema

namespace kv::advisor {

// The user error of a Messages API stop reason that leaves no usable answer
// ("refusal" declined, "max_tokens" cut off); Ok for every other reason.
Status CheckStopReason(std::string_view stop_reason);

// `value` when it is one of `allowed`, else "": a model that strays from a
// schema's list shows nothing rather than a word the page does not know.
std::string OneOf(std::string value, std::span<const std::string_view> allowed);

// Reads `text` as one whole JSON object; JSON inside prose, a cut-off object
// or a wrong kind fails with the user sentence kIncomplete.
Result<json::Json> ParseAnswerObject(std::string_view text);

// Reads `text` as one whole JSON object into the record T, failing as
// ParseAnswerObject does.
template <class T>
Result<T> ParseStructured(std::string_view text) {
  auto parsed = ParseAnswerObject(text);
  if (!parsed) return parsed.error();
  T record{};
  if (auto status = json::FromJson(*parsed, record); !status) {
    return Error::User(std::string(kIncomplete), status.error());
  }
  return record;
}

}  // namespace kv::advisor

/*
 * Implements ReplyReader's typed look-ups. At walks a key path through nested objects, and Text,
 * Int, Number, Bool and List call it, then check the kind of the value found. Absent or null
 * values quietly yield the empty value. A wrong kind goes through Fail, which keeps only the first
 * error, so status reports it once the whole conversion is done.
 */
#include "bnet/reply_reader.h"

#include <cmath>
#include <limits>

namespace kv::bnet {

namespace {

// Joins the steps with dots, so {"a","b"} gives "a.b"; an empty path gives an empty string.
std::string PathText(ReplyReader::Path path) {
  std::string text;
  for (std::string_view step : path) {
    if (!text.empty()) text += '.';
    text += step;
  }
  return text;
}

}  // namespace

void ReplyReader::Fail(Path path, std::string_view want, const json::Json& got) {
  // Later kind errors are dropped, so status names the first one met.
  if (error_) return;
  error_ = "Battle.net API reply (" + what_ + "): " + PathText(path) + " is " +
           std::string(got.type_name()) + ", not " + std::string(want);
}

const json::Json* ReplyReader::At(const json::Json& from, Path path) {
  const json::Json* at = &from;
  for (std::string_view step : path) {
    // A null on the way ends the walk like an absent key, without recording an error.
    if (at->is_null()) return nullptr;
    if (!at->is_object()) {
      Fail(path, "object", *at);
      return nullptr;
    }
    const auto it = at->find(step);
    if (it == at->end()) return nullptr;
    at = &*it;
  }
  return at->is_null() ? nullptr : at;
}

std::string ReplyReader::Text(const json::Json& from, Path path) {
  const json::Json* at = At(from, path);
  if (at == nullptr) return "";
  if (!at->is_string()) {
    Fail(path, "string", *at);
    return "";
  }
  return at->get<std::string>();
}

int64_t ReplyReader::Int(const json::Json& from, Path path) {
  const json::Json* at = At(from, path);
  if (at == nullptr) return 0;
  // A value is taken only when it is an integer that fits int64_t. An unsigned value above its
  // maximum, or a non-integer such as 1.5, is a kind error.
  if (at->is_number_integer() &&
      (!at->is_number_unsigned() ||
       at->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))) {
    return at->get<int64_t>();
  }
  Fail(path, "integer", *at);
  return 0;
}

double ReplyReader::Number(const json::Json& from, Path path) {
  const json::Json* at = At(from, path);
  if (at == nullptr) return 0;
  if (!at->is_number()) {
    Fail(path, "number", *at);
    return 0;
  }
  const double value = at->get<double>();
  return std::isfinite(value) ? value : 0;
}

bool ReplyReader::Bool(const json::Json& from, Path path) {
  const json::Json* at = At(from, path);
  if (at == nullptr) return false;
  if (!at->is_boolean()) {
    Fail(path, "bool", *at);
    return false;
  }
  return at->get<bool>();
}

const json::Json* ReplyReader::List(const json::Json& from, Path path) {
  const json::Json* at = At(from, path);
  if (at == nullptr) return nullptr;
  if (!at->is_array()) {
    Fail(path, "list", *at);
    return nullptr;
  }
  return at;
}

Status ReplyReader::status() const {
  if (error_) return Error(*error_);
  return Ok();
}

}  // namespace kv::bnet

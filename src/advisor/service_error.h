// The error body of Wayloom's own service ({"error": {"message": "..."}}),
// read by the account client and the recap e-mail. A plain function, safe
// from any thread.
#pragma once

#include <string>

#include "base/json_record.h"

namespace kv::advisor {

struct serviceMessage {
  std::string message;
};
KV_JSON_FIELDS(serviceMessage, json::Field("message", &serviceMessage::message))

struct serviceError {
  serviceMessage error;
};
KV_JSON_FIELDS(serviceError, json::Field("error", &serviceError::error))

// The message of the service's error body, or "" when the body has none.
inline std::string ServiceErrorMessage(const std::string& body) {
  serviceError failure;
  if (!json::Decode(body, failure)) return {};
  return failure.error.message;
}

}  // namespace kv::advisor

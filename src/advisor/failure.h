// A failed call to an AI service as the error mappings see it, and how a
// failed HTTP exchange is told apart: the context or a time-out ended it, the
// network failed, or something else went wrong. Plain values and pure
// functions, safe from any thread.
#pragma once

#include <string>

#include "base/error.h"

namespace kv::advisor {

enum class TransportFailure {
  kDeadline,  // the context's deadline or the client's time-out passed
  kNetwork,   // no connection, a reset, a name that does not resolve, ...
  kOther,     // cancelled, a reply over its size cap
};

// Classifies an error returned by http::Client.
TransportFailure ClassifyTransport(const Error& error);

// A failed call as the error mappings see it: the exchange failed
// (`transport`), the service answered with an error status, or something
// else went wrong on our side.
struct CallFailure {
  Error error;             // the whole story, for the log
  int status = 0;          // the HTTP status of an error reply, else 0
  std::string body;        // that reply's body, at most kMaxErrorBody bytes
  bool transport = false;  // http::Client failed; `error` says why
};

}  // namespace kv::advisor

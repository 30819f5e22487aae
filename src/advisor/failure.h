// A failed call to an AI service as the error mappings see it, and how a
// failed HTTP exchange is told apart: the context or a time-out ended it, the
// network failed, or something else went wrong; and the size caps under
// which every AI call reads its replies, whole or streamed. Plain values and
// pure functions, safe from any thread; a StreamedAnswer belongs to one
// stream.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/http_client.h"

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

// How every AI call reads replies: a success up to kMaxReplyBody, an error
// body up to kMaxErrorBody, and the transfer cut there instead of failing,
// so that an oversized reply is still mapped by its status.
void CapReplies(http::Request& request);

// A success reply cut at its cap: an answer that did not arrive whole, as a
// user error whose cause names the call.
Error CutReply(std::string_view method, std::string_view url);

// The answer a stream has handed on so far, held to the same kMaxReplyBody
// as a reply read whole, so that a stream of pieces without end stops.
class StreamedAnswer {
 public:
  // Counts `bytes` more of the answer; false, and from then on `over()`,
  // when they would take it past the cap.
  bool Take(size_t bytes);
  bool over() const { return over_; }
  // The failure of an answer that went past the cap: one that did not
  // arrive whole.
  static Error TooLong();

 private:
  size_t taken_ = 0;
  bool over_ = false;
};

}  // namespace kv::advisor

#include "advisor/failure.h"

#include <string>

#include "base/context.h"
#include "base/http_client.h"

namespace kv::advisor {

TransportFailure ClassifyTransport(const Error& error) {
  if (error.Is(kDeadlineExceeded)) return TransportFailure::kDeadline;
  if (error.Is(kCanceled) || error.Is(http::kReplyTooLarge)) return TransportFailure::kOther;
  const std::string text = error.Text();
  // A connection that could not be set up in time is a network failure.
  if (text.find("Connection timed out") != std::string::npos ||
      text.find("Resolving timed out") != std::string::npos) {
    return TransportFailure::kNetwork;
  }
  // libcurl's own time-out, which the client also sets to the context's
  // deadline: it can fire a moment before the context notices.
  if (text.find("timed out") != std::string::npos ||
      text.find("Timeout was reached") != std::string::npos) {
    return TransportFailure::kDeadline;
  }
  return TransportFailure::kNetwork;
}

}  // namespace kv::advisor

#include "advisor/failure.h"

#include <string>

#include <fmt/format.h>

#include "advisor/advice.h"
#include "base/context.h"
#include "base/go_text.h"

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

void CapReplies(http::Request& request) {
  request.max_reply = kMaxReplyBody;
  request.max_error_reply = kMaxErrorBody;
  request.over_cap = http::OverCap::kCut;
}

Error CutReply(std::string_view method, std::string_view url) {
  return Error::User(std::string(kIncomplete),
                     Error::Wrap(fmt::format("{} {}", method, quote(url)), http::kReplyTooLarge));
}

bool StreamedAnswer::Take(size_t bytes) {
  if (over_ || bytes > kMaxReplyBody - taken_) {
    over_ = true;
    return false;
  }
  taken_ += bytes;
  return true;
}

Error StreamedAnswer::TooLong() {
  return Error::User(std::string(kIncomplete),
                     Error(fmt::format("the AI's streamed answer passed {} MiB", kMaxReplyBody >> 20)));
}

}  // namespace kv::advisor

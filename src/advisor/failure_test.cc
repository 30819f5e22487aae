/*
 * Checks ClassifyTransport against a table of wrapped errors. The context's deadline and libcurl's
 * operation time-out map to kDeadline. Connect and resolve time-outs, refused connections and
 * unresolved hosts map to kNetwork. Cancellation and an oversized reply map to kOther.
 */
#include "advisor/failure.h"

#include <string>

#include <gtest/gtest.h>

#include "base/context.h"
#include "base/http_client.h"

namespace kv::advisor {
namespace {

TEST(ClassifyTransportTest, TellsTimeOutsFromNetworkFailures) {
  struct Case {
    Error error;
    TransportFailure want;
  };
  // Every cause is wrapped under a call name, so each case checks that ClassifyTransport sees
  // through the wrapper. It does this with Is for the sentinels and by text search for the libcurl
  // messages.
  const Case cases[] = {
      {Error::Wrap("POST \"http://x\"", Error(kDeadlineExceeded)), TransportFailure::kDeadline},
      {Error::Wrap("POST \"http://x\"", Error("Operation timed out after 300000 milliseconds with 0 bytes received")),
       TransportFailure::kDeadline},
      {Error::Wrap("POST \"http://x\"", Error("Connection timed out after 5001 milliseconds")),
       TransportFailure::kNetwork},
      {Error::Wrap("POST \"http://x\"", Error("Resolving timed out after 5000 milliseconds")),
       TransportFailure::kNetwork},
      {Error::Wrap("POST \"http://x\"", Error("Failed to connect to 127.0.0.1 port 1: Connection refused")),
       TransportFailure::kNetwork},
      {Error::Wrap("POST \"http://x\"", Error("Could not resolve host: api.example")), TransportFailure::kNetwork},
      {Error::Wrap("POST \"http://x\"", Error(kCanceled)), TransportFailure::kOther},
      {Error::Wrap("POST \"http://x\"", Error(http::kReplyTooLarge)), TransportFailure::kOther},
  };
  for (const Case& c : cases) {
    // The error text is streamed on failure so a failing row is identified.
    EXPECT_EQ(ClassifyTransport(c.error), c.want) << c.error.Text();
  }
}

}  // namespace
}  // namespace kv::advisor

// RawSocket: a plain TCP connection to 127.0.0.1 for tests that speak HTTP
// by hand (half-sent headers, floods, clients that never read). Closed when
// it goes.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace kv::testing {

class RawSocket {
 public:
  explicit RawSocket(int port);
  ~RawSocket();
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;

  bool connected() const { return connected_; }
  // Sends all of `data`; false once the other side closed the connection.
  bool Send(std::string_view data);
  // What arrives within `limit`, until the other side closes the connection
  // or `enough` has arrived.
  std::string Receive(std::chrono::milliseconds limit, std::string_view enough = {});
  // Whether the other side closed the connection within `limit`.
  bool ClosedWithin(std::chrono::milliseconds limit);

 private:
  int fd_;
  bool connected_ = false;
};

}  // namespace kv::testing

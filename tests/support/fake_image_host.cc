/*
 * Sets up a scripted server that routes every GET path, then starts it. Static helpers build small
 * picture bodies and a scripted reply carrying one.
 */
#include "support/fake_image_host.h"

#include <cstdlib>

namespace kv::testing {

FakeImageHost::FakeImageHost() {
  Route("GET", "/.*");
  Start();
}

int FakeImageHost::port() const {
  const std::string address = url();
  // Takes the digits after the last colon of url(), so ":40123" gives 40123; atoi gives 0 if there
  // are none.
  return std::atoi(address.substr(address.rfind(':') + 1).c_str());
}

std::string FakeImageHost::Jpeg() { return std::string("\xFF\xD8\xFF\xE0", 4) + "JFIF-body"; }

std::string FakeImageHost::Png() {
  return std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\rIHDR", 8);
}

std::string FakeImageHost::Webp() { return std::string("RIFF\x10\0\0\0WEBPVP8 body", 20); }

Scripted FakeImageHost::Picture(std::string bytes) {
  Scripted reply;
  reply.body = std::move(bytes);
  reply.content_type = "image/jpeg";
  return reply;
}

}  // namespace kv::testing

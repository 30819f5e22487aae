// FakeImageHost: the publisher's image host on 127.0.0.1, answering every
// GET from its script (pictures, HTML, redirects, held streams) and
// recording the requests. Safe from any thread.
#pragma once

#include <string>

#include "support/scripted_server.h"

namespace kv::testing {

class FakeImageHost : public ScriptedServer {
 public:
  FakeImageHost();
  int port() const;

  // A small picture of each kind, by its first bytes.
  static std::string Jpeg();
  static std::string Png();
  static std::string Webp();
  static Scripted Picture(std::string bytes);
};

}  // namespace kv::testing

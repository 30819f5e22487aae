// FakeMakerService: the maker's service on 127.0.0.1 as far as usage
// reports and problem reports go: it records each POST /v1/reports (and
// gunzips its body) and each POST /v1/issues, and answers from a script:
// by default 202 for a report and 201 {"id": "WL-1"} for a problem report.
#pragma once

#include <string>
#include <vector>

#include "support/scripted_server.h"

namespace kv::testing {

class FakeMakerService : public ScriptedServer {
 public:
  FakeMakerService();

  // The usage reports received, uncompressed, in order.
  std::vector<std::string> Reports() const;
  // The problem reports received, as JSON, in order.
  std::vector<json::Json> Issues() const;

  // An answer to a problem report.
  static Scripted IssueId(int status, const std::string& id);
  static Scripted IssueError(int status, const std::string& error);
  // A well-formed answer padded past 64 KiB.
  static Scripted Oversized();
  // A 301 pointing elsewhere.
  static Scripted Moved();
};

// An address on 127.0.0.1 where nothing listens.
std::string RefusingAddress();

}  // namespace kv::testing

/*
 * Sets up a scripted server for the two report routes with a default reply of 201 and id "WL-1",
 * then starts it. Reports and Issues filter the recorded requests by path, in order. Reports
 * gunzips each body, and Issues parses each body as JSON. The static helpers build replies for
 * tests to script.
 */
#include "support/fake_maker_service.h"

#include "contribute/upload.h"
#include "support/local_server.h"

namespace kv::testing {

FakeMakerService::FakeMakerService() {
  Route("POST", "/v1/reports");
  Route("POST", "/v1/issues");
  SetDefault(IssueId(201, "WL-1"));
  Start();
}

std::vector<std::string> FakeMakerService::Reports() const {
  std::vector<std::string> reports;
  for (const Recorded& r : Requests()) {
    if (r.path != "/v1/reports") continue;
    auto body = contribute::Gunzip(r.body);
    // A body that fails to gunzip is kept raw behind a "not gzip: " prefix, so the test still sees
    // it in its place.
    reports.push_back(body ? *body : "not gzip: " + r.body);
  }
  return reports;
}

std::vector<json::Json> FakeMakerService::Issues() const {
  std::vector<json::Json> issues;
  for (const Recorded& r : Requests()) {
    if (r.path == "/v1/issues") issues.push_back(r.Json());
  }
  return issues;
}

Scripted FakeMakerService::IssueId(int status, const std::string& id) {
  return {.status = status, .body = json::Json{{"id", id}}.dump()};
}

Scripted FakeMakerService::IssueError(int status, const std::string& error) {
  return {.status = status, .body = json::Json{{"error", error}}.dump()};
}

Scripted FakeMakerService::Oversized() {
  // 70000 'x' characters push the dumped body past 65536 bytes while the id stays well-formed.
  return {.status = 201, .body = json::Json{{"id", "WL-9"}, {"pad", std::string(70000, 'x')}}.dump()};
}

Scripted FakeMakerService::Moved() {
  return {.status = 301, .body = "", .headers = {{"Location", "http://127.0.0.1:1/v1/issues"}}};
}

// FreePort gives 0 when it can't bind. Otherwise the port was just closed, so connections there
// are refused unless something else takes it.
std::string RefusingAddress() { return "http://127.0.0.1:" + std::to_string(FreePort()); }

}  // namespace kv::testing

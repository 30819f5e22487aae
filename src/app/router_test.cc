/*
 * Drives Router::Serve over a table of method and path pairs, with three routes and a GET
 * fallback. Each case checks the status, which handler ran with its wildcard values, and the Allow
 * header. Each handler records its name and any path values into hit, which is cleared before
 * every case.
 */
#include "app/router.h"

#include <gtest/gtest.h>

namespace kv::app {
namespace {

TEST(RouterTest, MatchesMethodsPathsAndWildcards) {
  Router router;
  std::string hit;
  // note returns a handler holding a copy of name; hit is captured by reference so the test can
  // read it after Serve returns.
  auto note = [&](std::string name) {
    return [&hit, name](const Context&, const web::Request&, web::Response& res,
                        const PathValues& values) {
      hit = name;
      for (const auto& [k, v] : values) hit += " " + k + "=" + v;
      res.status = 200;
    };
  };
  router.Add("GET", "/api/state", note("state"));
  router.Add("POST", "/api/window", note("window"));
  router.Add("GET", "/api/bnet/icon/item/{id}", note("icon"));
  router.Fallback("GET", note("static"));

  const struct {
    std::string method, path;
    int status;
    std::string hit, allow;
  } cases[] = {
      {"GET", "/api/state", 200, "state", ""},
      {"HEAD", "/api/state", 200, "state", ""},
      {"POST", "/api/state", 405, "", "GET, HEAD"},
      {"POST", "/api/window", 200, "window", ""},
      {"GET", "/api/window", 200, "static", ""},  // GET of any path reaches the files
      {"DELETE", "/api/window", 405, "", "GET, HEAD, POST"},
      {"GET", "/api/bnet/icon/item/1234", 200, "icon id=1234", ""},
      {"GET", "/api/bnet/icon/item/1/2", 200, "static", ""},  // one segment only
      {"GET", "/api/bnet/icon/item/", 200, "static", ""},
      {"POST", "/nowhere", 405, "", "GET, HEAD"},
      {"GET", "/app.js", 200, "static", ""},
  };
  for (const auto& c : cases) {
    hit.clear();
    web::Request req;
    req.method = c.method;
    req.path = c.path;
    web::Response res;
    router.Serve(Context::Background(), req, res);
    EXPECT_EQ(res.status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(hit, c.hit) << c.method << " " << c.path;
    EXPECT_EQ(res.headers.Get("Allow"), c.allow) << c.method << " " << c.path;
    // Only 405 answers are checked for the plain-text Method Not Allowed body.
    if (c.status == 405) {
      EXPECT_EQ(res.body, "Method Not Allowed\n");
    }
  }
}

}  // namespace
}  // namespace kv::app

#include "app/respond.h"

#include <gtest/gtest.h>

namespace kv::app {
namespace {

// A two-field record whose key and count the loose key matching must fill from KEY and Count.
struct Body {
  std::string key;
  int count = 0;
};
KV_JSON_FIELDS(Body, json::Field("key", &Body::key), json::Field("count", &Body::count))

TEST(RespondTest, WriteJSONEscapesMarkupAndKeepsAChosenStatus) {
  web::Response res;
  writeJSON(res, json::Json{{"html", "<b>&</b>"}});
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.body, "{\"html\":\"\\u003cb\\u003e\\u0026\\u003c/b\\u003e\"}\n");
  EXPECT_EQ(res.headers.Get("Content-Type"), "application/json");
  web::Response created;
  created.status = 201;
  writeJSON(created, json::Json::object());
  EXPECT_EQ(created.status, 201);
  web::Response error;
  writeError(error, 400, "please describe what happened");
  EXPECT_EQ(error.status, 400);
  EXPECT_EQ(error.body, "{\"error\":\"please describe what happened\"}\n");
}

TEST(RespondTest, ReadJSONCapsAndMatchesKeysLoosely) {
  const struct {
    std::string body;
    bool ok;
    std::string error_prefix;
  } cases[] = {
      {R"({"KEY":"Thrall-Whitemane","Count":2,"other":true})", true, ""},
      {"  \n", false, "EOF"},
      {"", false, "EOF"},
      {"{\"key\":", false, "parse error"},
      {R"({"count":"two"})", false, "json: cannot unmarshal string into field count of type int"},
      {"{\"key\":\"" + std::string(65536, 'x') + "\"}", false, "http: request body too large"},
  };
  for (const auto& c : cases) {
    web::Request req;
    req.SetBody(c.body);
    Body body;
    auto s = readJSON(req, body);
    EXPECT_EQ(s.ok(), c.ok) << c.body.substr(0, 40);
    if (!c.ok) {
      // rfind at position 0 checks that the error text starts with the expected prefix.
      EXPECT_EQ(s.error().Text().rfind(c.error_prefix, 0), 0u) << s.error().Text();
    } else {
      EXPECT_EQ(body.key, "Thrall-Whitemane");
      EXPECT_EQ(body.count, 2);
    }
  }
  web::Request exact;
  // 65534 spaces plus the two-byte object make exactly 65536 bytes, the kMaxJsonBody limit of 64
  // << 10.
  exact.SetBody(std::string(65536 - 2, ' ') + "{}");
  Body body;
  EXPECT_TRUE(readJSON(exact, body).ok());  // exactly the cap is fine
}

}  // namespace
}  // namespace kv::app

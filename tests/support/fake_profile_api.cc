/*
 * Serves GET under /profile/ and /data/ from a map of bodies, behind a set of accepted tokens.
 * Tests add or remove tokens and bodies from any thread under one mutex, while Answer reads them
 * under the same lock. Queued overrides answer first.
 */
#include "support/fake_profile_api.h"

namespace kv::testing {

FakeProfileApi::FakeProfileApi(std::string flavor, std::string region)
    : flavor_(std::move(flavor)), region_(std::move(region)) {
  server_.Handle("GET", "/(profile|data)/.*", [this](const web::Request& q, web::Response& r) {
    if (!overrides_.Answer(q, r)) Answer(q, r);
  });
  server_.Start();
}

void FakeProfileApi::AcceptToken(const std::string& token) {
  std::scoped_lock lock(mu_);
  tokens_.insert(token);
}

void FakeProfileApi::RefuseToken(const std::string& token) {
  std::scoped_lock lock(mu_);
  tokens_.erase(token);
}

void FakeProfileApi::Serve(const std::string& path, std::string body) {
  std::scoped_lock lock(mu_);
  bodies_[path] = std::move(body);
}

std::string FakeProfileApi::NotFoundBody() {
  return R"({"code":404,"type":"BLZWEBAPI00000404","detail":"Not Found"})";
}

void FakeProfileApi::Answer(const web::Request& request, web::Response& response) {
  const std::string auth = request.headers.Get("Authorization");
  // /data/ paths expect the static namespace and all others the profile one; flavor "classic1x"
  // and region "us" on a /data/ path need "static-classic1x-us".
  const std::string kind = request.path.starts_with("/data/") ? "static" : "profile";
  std::scoped_lock lock(mu_);
  // substr(7) drops "Bearer " and the rest must match a token exactly. Failing this gives 401 with
  // an empty body, before any path check.
  if (!auth.starts_with("Bearer ") || !tokens_.contains(auth.substr(7))) {
    response.status = 401;
    response.Send("", "application/json");
    return;
  }
  const auto body = bodies_.find(request.path);
  // A wrong locale or namespace answers the same 404 body as an unknown path.
  if (request.Param("locale").value_or("") != "en_US" ||
      request.Param("namespace").value_or("") != kind + "-" + flavor_ + "-" + region_ ||
      body == bodies_.end()) {
    response.status = 404;
    response.Send(NotFoundBody(), "application/json;charset=UTF-8");
    return;
  }
  response.Send(body->second, "application/json;charset=UTF-8");
}

}  // namespace kv::testing

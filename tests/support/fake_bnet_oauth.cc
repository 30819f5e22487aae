/*
 * Fakes an OAuth authorization server. Authorize checks the client, response type and scope,
 * issues a numbered code bound to the redirect_uri, and redirects there with the code and state.
 * Token requires HTTP Basic credentials built from the client id and secret, plus a form body. It
 * then either redeems a code once or accepts client_credentials, counting successful grants per
 * type. Overrides answer first when queued. The mutex guards the codes, the counts, the serial and
 * the next token.
 */
#include "support/fake_bnet_oauth.h"

#include <sodium.h>

#include <fmt/format.h>

namespace kv::testing {

namespace {

// Uses standard base64 with padding, as Basic authentication does; the length includes a NUL,
// which the resize trims.
std::string Base64(std::string_view bytes) {
  const int variant = sodium_base64_VARIANT_ORIGINAL;
  std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), variant);
  out.resize(out.find('\0'));
  return out;
}

void Json(web::Response& response, int status, const std::string& body) {
  response.status = status;
  response.Send(body, "application/json;charset=UTF-8");
}

}  // namespace

// Splits on '&', then at the first '='. Pairs without '=' are dropped, and a later duplicate key
// overwrites an earlier one. For example, "a=1&b&a=2" gives {a: "2"}.
std::map<std::string, std::string> ParseForm(std::string_view text) {
  std::map<std::string, std::string> out;
  while (!text.empty()) {
    const size_t amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    const size_t eq = pair.find('=');
    if (eq != std::string_view::npos) {
      out[web::UnescapeQuery(pair.substr(0, eq))] = web::UnescapeQuery(pair.substr(eq + 1));
    }
    // A last pair with no '&' ends the loop; a trailing '&' leaves the text empty, which ends it
    // too.
    if (amp == std::string_view::npos) break;
    text.remove_prefix(amp + 1);
  }
  return out;
}

FakeBattleNetOAuth::FakeBattleNetOAuth(std::string client_id, std::string secret)
    : client_id_(std::move(client_id)), secret_(std::move(secret)) {
  server_.Handle("GET", "/authorize", [this](const web::Request& q, web::Response& r) {
    if (!overrides_.Answer(q, r)) Authorize(q, r);
  });
  server_.Handle("POST", "/token", [this](const web::Request& q, web::Response& r) {
    if (!overrides_.Answer(q, r)) Token(q, r);
  });
  server_.Start();
}

void FakeBattleNetOAuth::SetNextToken(std::string access, long long expires_in) {
  std::scoped_lock lock(mu_);
  next_access_ = std::move(access);
  next_expires_in_ = expires_in;
}

int FakeBattleNetOAuth::Granted(const std::string& grant_type) const {
  std::scoped_lock lock(mu_);
  const auto it = granted_.find(grant_type);
  return it == granted_.end() ? 0 : it->second;
}

void FakeBattleNetOAuth::Authorize(const web::Request& request, web::Response& response) {
  const auto redirect = request.Param("redirect_uri");
  // The scope must contain wow.profile somewhere. A missing redirect_uri fails as well, since the
  // code is bound to it.
  if (request.Param("client_id").value_or("") != client_id_ ||
      request.Param("response_type").value_or("") != "code" || !redirect ||
      request.Param("scope").value_or("").find("wow.profile") == std::string::npos) {
    Json(response, 400, R"({"error":"invalid_request"})");
    return;
  }
  std::string code;
  {
    std::scoped_lock lock(mu_);
    // Codes run code-1, code-2 and so on, each stored with the redirect_uri that Token must see
    // again.
    code = fmt::format("code-{}", ++serial_);
    codes_[code] = *redirect;
  }
  response.status = 302;
  response.headers.Set("Location", *redirect + "?code=" + code +
                                       "&state=" + request.Param("state").value_or(""));
}

void FakeBattleNetOAuth::Token(const web::Request& request, web::Response& response) {
  // The expected header is "Basic " plus base64 of "id:secret"; for example, id "a" with secret
  // "b" gives "Basic YTpi".
  if (request.headers.Get("Authorization") != "Basic " + Base64(client_id_ + ":" + secret_)) {
    Json(response, 401, R"({"error":"invalid_client","error_description":"Bad client credentials"})");
    return;
  }
  // starts_with lets a charset or other parameter follow the media type.
  if (!request.headers.Get("Content-Type").starts_with("application/x-www-form-urlencoded")) {
    Json(response, 400, R"({"error":"invalid_request"})");
    return;
  }
  const auto body = request.Body(1 << 16);
  auto form = ParseForm(body ? *body : "");
  // operator[] on this local map inserts an empty value for a missing key, so absent fields
  // compare as empty strings.
  const std::string grant = form["grant_type"];
  std::scoped_lock lock(mu_);
  if (grant == "authorization_code") {
    const auto it = codes_.find(form["code"]);
    // The redirect_uri must equal the one the code was issued for; a mismatch leaves the code
    // usable.
    if (it == codes_.end() || it->second != form["redirect_uri"]) {
      Json(response, 400,
           R"({"error":"invalid_grant","error_description":"Invalid authorization code"})");
      return;
    }
    codes_.erase(it);  // a code works once
  } else if (grant != "client_credentials") {
    Json(response, 400, R"({"error":"unsupported_grant_type"})");
    return;
  }
  // Counted only after every check passes; Granted reads these counts.
  ++granted_[grant];
  Json(response, 200,
       fmt::format(R"({{"access_token":"{}","token_type":"bearer","expires_in":{},"sub":"{}"}})",
                   next_access_, next_expires_in_, client_id_));
}

}  // namespace kv::testing

/*
 * Fakes a sign-in broker with a PKCE-style check. Login stores the caller's challenge under a
 * fresh handoff name and redirects to the caller's local port. Token later looks up that handoff
 * and compares the SHA-256 of the verifier, base64url-encoded without padding, with the stored
 * challenge. On success it removes the handoff and hands out the configured token. Queued
 * overrides get the first chance to answer either route. One mutex guards the challenge map, the
 * serial and the next token.
 */
#include "support/fake_bnet_broker.h"

#include <sodium.h>

#include <fmt/format.h>

#include "base/json_parse.h"

namespace kv::testing {

namespace {

// Hashes the verifier with SHA-256 and encodes the 32 digest bytes as URL-safe base64 without
// padding, which always gives 43 characters.
std::string ChallengeOf(std::string_view verifier) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(verifier.data()),
                     verifier.size());
  const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  std::string out(sodium_base64_encoded_len(sizeof digest, variant), '\0');
  sodium_bin2base64(out.data(), out.size(), digest, sizeof digest, variant);
  // sodium_base64_encoded_len counts a terminating NUL, so the string is cut back at the first NUL
  // written.
  out.resize(out.find('\0'));
  return out;
}

}  // namespace

FakeBnetBroker::FakeBnetBroker() {
  server_.Handle("GET", "/bnet/login", [this](const web::Request& q, web::Response& r) {
    if (!overrides_.Answer(q, r)) Login(q, r);
  });
  server_.Handle("POST", "/bnet/token", [this](const web::Request& q, web::Response& r) {
    if (!overrides_.Answer(q, r)) Token(q, r);
  });
  server_.Start();
}

void FakeBnetBroker::SetNextToken(std::string access, long long expires_in) {
  std::scoped_lock lock(mu_);
  next_access_ = std::move(access);
  next_expires_in_ = expires_in;
}

void FakeBnetBroker::Login(const web::Request& request, web::Response& response) {
  const std::string challenge = request.Param("challenge").value_or("");
  const std::string port = request.Param("port").value_or("");
  // 43 is the length of an encoded SHA-256 digest, so any other challenge could never match a
  // verifier in Token.
  if (challenge.size() != 43 || port.empty() || request.Param("region").value_or("").empty()) {
    response.status = 400;
    response.Send(R"({"error":"bad sign-in request"})", "application/json");
    return;
  }
  std::string handoff;
  {
    std::scoped_lock lock(mu_);
    // Serials are taken under the lock, so each handoff is unique: handoff-1, handoff-2 and so on.
    handoff = fmt::format("handoff-{}", ++serial_);
    challenges_[handoff] = challenge;
  }
  response.status = 302;
  response.headers.Set("Location", fmt::format("http://localhost:{}/bnet/done?state={}&handoff={}",
                                               port, request.Param("state").value_or(""),
                                               handoff));
}

void FakeBnetBroker::Token(const web::Request& request, web::Response& response) {
  // No body or unparsable JSON leaves handoff and verifier empty, and an empty handoff never
  // matches a stored "handoff-N" key.
  const auto body = request.Body(1 << 16);
  auto parsed = json::Parse(body ? *body : "");
  std::string handoff, verifier;
  if (parsed.ok() && parsed->is_object()) {
    auto text = [&](const char* key) {
      const auto at = parsed->find(key);
      return at != parsed->end() && at->is_string() ? at->get<std::string>() : std::string();
    };
    handoff = text("handoff");
    verifier = text("verifier");
  }
  std::scoped_lock lock(mu_);
  const auto it = challenges_.find(handoff);
  if (request.headers.Get("Content-Type") != "application/json" || it == challenges_.end() ||
      ChallengeOf(verifier) != it->second) {
    response.status = 400;
    response.Send(R"({"error":"this sign-in can't be completed; start again"})",
                  "application/json");
    return;
  }
  // Only success erases the entry, so each handoff completes once and a failed attempt can be
  // retried.
  challenges_.erase(it);
  response.Send(fmt::format(R"({{"access_token":"{}","token_type":"bearer","expires_in":{}}})",
                            next_access_, next_expires_in_),
                "application/json");
}

}  // namespace kv::testing

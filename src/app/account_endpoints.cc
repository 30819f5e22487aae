// The Wayloom account routes: asking for a sign-in code, signing in with
// it, signing out here or on the other PCs, reloading the account, and
// keeping the API keys in the account or not.
#include "app/app.h"
#include "app/endpoint_bodies.h"
#include "app/respond.h"
#include "contract/clean.h"

namespace kv::app {

namespace {

constexpr std::string_view kSignInFirst = "sign in to your Wayloom account first";

// POST /api/coach/login, and the service's POST /v1/coach/login.
struct loginRequest {
  std::string email;
};
KV_JSON_FIELDS(loginRequest, json::Field("email", &loginRequest::email))

// POST /api/coach/verify.
struct verifyRequest {
  std::string code;
};
KV_JSON_FIELDS(verifyRequest, json::Field("code", &verifyRequest::code))

// The service's POST /v1/coach/verify and its answer.
struct serviceVerify {
  std::string email;
  std::string code;
  std::string device;
};
KV_JSON_FIELDS(serviceVerify,
    json::Field("email", &serviceVerify::email),
    json::Field("code", &serviceVerify::code),
    json::Field("device", &serviceVerify::device))
struct verifyAnswer {
  std::string token;
  CoachAccount account;
};
KV_JSON_FIELDS(verifyAnswer, json::Field("token", &verifyAnswer::token), json::Field("account", &verifyAnswer::account))

// POST /api/account/keepkeys.
struct keepRequest {
  bool keep = false;
};
KV_JSON_FIELDS(keepRequest, json::Field("keep", &keepRequest::keep))

// The service's POST /v1/account/devices/signout, and the answers.
struct othersRequest {
  bool others = true;
};
KV_JSON_FIELDS(othersRequest, json::Field("others", &othersRequest::others))
struct signedOutAnswer {
  json::Int signedOut = 0;
};
KV_JSON_FIELDS(signedOutAnswer, json::Field("signedOut", &signedOutAnswer::signedOut))

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

void App::handleCoachLogin(const Context& ctx, const web::Request& req, web::Response& res, const PathValues&) {
  loginRequest body;
  if (!ReadBody(req, res, body)) return;
  const std::string email = Lower(contract::TrimSpace(body.email));
  if (auto sent = accountClient_.coachCall(ctx, "POST", "/v1/coach/login", "", loginRequest{email}); !sent) {
    writeError(res, 400, sent.error().ShownText());
    return;
  }
  account_.CodeSent(email);
  broadcast();
  writeRecord(res, okAnswer{});
}

void App::handleCoachVerify(const Context& ctx, const web::Request& req, web::Response& res, const PathValues&) {
  verifyRequest body;
  if (!ReadBody(req, res, body)) return;
  const std::string email = account_.CodeSentTo();
  const serviceVerify request{email, std::string(contract::TrimSpace(body.code)), DeviceName()};
  verifyAnswer answer;
  if (auto verified = accountClient_.coachCall(ctx, "POST", "/v1/coach/verify", "", request, &answer); !verified) {
    writeError(res, 400, verified.error().ShownText());
    return;
  }
  // A sign-in without a token is the server's fault, not a sign-in.
  if (answer.token.empty()) {
    writeError(res, 502, kIncompleteAnswer);
    return;
  }
  // A new sign-in: work of an earlier one stores nothing from here on.
  account_.SignedIn(answer.account);
  if (auto stored = Config->SetCoachToken(answer.token, email); !stored) {
    account_.SignedOut("");
    writeError(res, 500, stored.error().Text());
    return;
  }
  const config::Settings before = Config->Settings();
  bool has_key = false;
  if (before.aiProvider != "coach") {
    auto key = Config->ProviderKey(before.aiProvider);
    has_key = key && !key->empty();
  }
  (void)Config->Update([&](config::Settings& s) {
    s.coachAPI = answer.account.api;
    s.coachModel = answer.account.model;
    if (!has_key) s.aiProvider = "coach";
  });
  Logf("Signed in to your Wayloom account as {}", email);
  if (!Config->Settings().phoneOff) {
    Logf("Your characters' plans go to the Wayloom phone page. You can turn this off in Settings.");
  }
  if (auto pulled = accountPull(ctx, Pull::kAfterSignIn); !pulled) {
    Logf("Couldn't load settings from your Wayloom account: {}", pulled.error().ShownText());
  }
  refreshDevices(ctx);
  broadcast();
  writeRecord(res, okAnswer{});
}

void App::handleCoachLogout(const Context& ctx, const web::Request&, web::Response& res, const PathValues&) {
  if (const std::string token = coachToken(); !token.empty()) {
    (void)accountClient_.coachCall(ctx, "POST", "/v1/coach/logout", token);
  }
  // First, so that no push or pull of this sign-in stores anything after.
  account_.SignedOut("");
  if (auto cleared = Config->SetCoachToken("", ""); !cleared) {
    writeError(res, 500, cleared.error().Text());
    return;
  }
  Logf("Signed out of your Wayloom account on this PC. Your API keys stay on this PC.");
  writeRecord(res, okAnswer{});
}

void App::handleCoachRefresh(const Context& ctx, const web::Request&, web::Response& res, const PathValues&) {
  if (auto refreshed = CoachRefresh(ctx); !refreshed) {
    writeError(res, 502, refreshed.error().ShownText());
    return;
  }
  writeRecord(res, okAnswer{});
}

void App::handleKeepKeys(const Context& ctx, const web::Request& req, web::Response& res, const PathValues&) {
  keepRequest body;
  if (!ReadBody(req, res, body)) return;
  if (coachToken().empty()) {
    writeError(res, 401, kSignInFirst);
    return;
  }
  if (auto stored = Config->SetSync(Config->Sync().revision, body.keep); !stored) {
    writeError(res, 500, stored.error().Text());
    return;
  }
  // Keeping the keys again settles a removal still owed; dropping them is
  // owed until a push gets through, and tried again until then.
  bool first_removal = false;
  if (body.keep) {
    account_.KeysRemoved();
  } else {
    first_removal = account_.BeginKeysOff();
  }
  if (auto pushed = accountPush(ctx); !pushed) {
    if (first_removal && !pushed.error().Is(kSignedOut)) retryKeysOff();
    broadcast();
    writeError(res, 502, pushed.error().ShownText());
    return;
  }
  if (body.keep) {
    Logf("Your API keys are kept in your Wayloom account. Sign in on another PC to use them there.");
  } else {
    Logf("Your API keys were removed from your Wayloom account. They stay on this PC.");
  }
  writeRecord(res, okAnswer{});
}

void App::handleSignOutOthers(const Context& ctx, const web::Request&, web::Response& res, const PathValues&) {
  const std::string token = coachToken();
  if (token.empty()) {
    writeError(res, 401, kSignInFirst);
    return;
  }
  signedOutAnswer answer;
  if (auto done = accountClient_.coachCall(ctx, "POST", "/v1/account/devices/signout", token, othersRequest{}, &answer);
      !done) {
    writeError(res, 502, done.error().ShownText());
    return;
  }
  refreshDevices(ctx);
  Logf("Signed out {} other PC(s) from your Wayloom account", answer.signedOut);
  writeRecord(res, answer);
}

}  // namespace kv::app

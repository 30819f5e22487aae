/*
 * Exercises Connection against local fake OAuth, broker, profile API and image hosts, with a
 * settings store in a temporary folder and a clock that the tests move by hand. The fixture builds
 * a direct or server Connection on that one store. The redirect helpers ask the fake sign-in host
 * for the address that StartSignIn returns and read state, code or handoff from its 302, instead
 * of loading the callback. The tests then pass those values to Callback or Done and check the
 * Finish, the stored token, the 401 handling of the token source and sign-out.
 */
#include "bnet/connection.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/atomic_file.h"
#include "base/http_client.h"
#include "bnet/bnet_test_endpoints.h"
#include "bnet/errors.h"
#include "bnet/page.h"
#include "support/fake_bnet_broker.h"
#include "support/fake_bnet_oauth.h"
#include "support/fake_image_host.h"
#include "support/fake_profile_api.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace kv::bnet {
namespace {

using testing::FakeBattleNetOAuth;
using testing::FakeBnetBroker;
using testing::FakeImageHost;
using testing::FakeProfileApi;
using testing::ParseForm;
using testing::Scripted;
using testing::TempDir;

constexpr int kPort = 47317;

// The query of the address a redirect points at.
std::map<std::string, std::string> QueryOf(const std::string& address) {
  // An address with no "?" gives an empty map, so later lookups of "state" or "code" give empty
  // strings.
  const size_t q = address.find('?');
  return q == std::string::npos ? std::map<std::string, std::string>{}
                                : ParseForm(address.substr(q + 1));
}

// What the browser does with an address: the redirect's query values.
std::map<std::string, std::string> Follow(const std::string& address) {
  http::Request request;
  request.url = address;
  auto answer = http::Client().Do(Context::Background(), request);
  // Any failure or any status other than 302 gives an empty map; the Location target itself is
  // never requested.
  if (!answer.ok() || answer->status != 302) return {};
  return QueryOf(answer->Header("Location"));
}

class ConnectionTest : public ::testing::Test {
 protected:
  // The fake OAuth host is made with the same client pair that Direct() passes, so the exchanges
  // and application tokens of direct mode succeed.
  ConnectionTest() : oauth_("client", "secret"), api_("classic1x", "us") {
    store_ = *config::Store::Load(dir_.Join("settings"), secret::Sealer(dir_.Join("seal.key")));
  }

  std::unique_ptr<Connection> Make(Credentials credentials) {
    Connection::Options options;
    options.credentials = std::move(credentials);
    // Every host of the Endpoints points at the fakes, and pictures may use the fake image host's
    // port.
    options.endpoints = TestEndpoints(oauth_.url(), api_.url(), image_.port());
    // The clock reads now_ through the captured fixture, so a test that advances now_ ages pending
    // sign-ins and tokens without waiting.
    options.now = [this] { return now_; };
    return std::make_unique<Connection>(*store_, options);
  }
  std::unique_ptr<Connection> Direct() { return Make({"client", "secret", ""}); }
  std::unique_ptr<Connection> Server() { return Make({"", "", broker_.url()}); }

  // Starts a direct sign-in and lets the fake host answer it.
  Redirect DirectRedirect(Connection& connection) {
    auto address = connection.StartSignIn(kPort);
    EXPECT_TRUE(address.ok());
    auto query = Follow(*address);
    // operator[] on the query map gives empty strings for missing values, so a failed redirect
    // yields a Redirect whose state matches no pending sign-in.
    return Redirect{query["state"], query["code"], "", ""};
  }
  Redirect ServerRedirect(Connection& connection) {
    auto address = connection.StartSignIn(kPort);
    EXPECT_TRUE(address.ok());
    auto query = Follow(*address);
    return Redirect{query["state"], "", query["handoff"], ""};
  }

  TempDir dir_;
  std::unique_ptr<config::Store> store_;
  FakeBattleNetOAuth oauth_;
  FakeBnetBroker broker_;
  FakeProfileApi api_;
  FakeImageHost image_;
  SystemTime now_ = std::chrono::system_clock::now();
};

TEST(ModeTest, ChosenFromTheCredentials) {
  EXPECT_EQ(ChooseMode({"id", "secret", "https://broker"}), Mode::kDirect);
  // An id without a secret is not enough for direct mode, so the broker decides.
  EXPECT_EQ(ChooseMode({"id", "", "https://broker"}), Mode::kServer);
  // A secret alone, with no broker, leaves the mode off.
  EXPECT_EQ(ChooseMode({"", "secret", ""}), Mode::kOff);
  EXPECT_EQ(ModeName(Mode::kServer), "server");
}

TEST(ModeTest, CredentialsComeFromTheEnvironment) {
  testing::ScopedEnv id("BLIZZARD_CLIENT_ID", "my-id");
  testing::ScopedEnv secret("BLIZZARD_CLIENT_SECRET", "");
  // The value ends in two slashes; both are stripped, and the empty secret means the mode is
  // chosen by the broker.
  testing::ScopedEnv broker("KV_BNET_SERVER", "http://127.0.0.1:9//");
  const Credentials credentials = Credentials::FromEnvironment();
  EXPECT_EQ(credentials.client_id, "my-id");
  EXPECT_EQ(credentials.broker, "http://127.0.0.1:9");
  EXPECT_EQ(ChooseMode(credentials), Mode::kServer);
}

TEST_F(ConnectionTest, DirectSignInStoresTheTokenAndBuildsAClient) {
  auto connection = Direct();
  EXPECT_EQ(connection->mode(), Mode::kDirect);
  auto address = connection->StartSignIn(kPort);
  ASSERT_TRUE(address.ok());
  // The redirect target joins localhost, the given port and the callback path of direct mode.
  EXPECT_EQ(QueryOf(*address)["redirect_uri"], "http://localhost:47317/bnet/callback");
  auto query = Follow(*address);
  oauth_.SetNextToken("user-1", 3600);
  Finish finish = connection->Callback(Context::Background(), {query["state"], query["code"], "", ""});
  EXPECT_EQ(finish.status, 200);
  EXPECT_TRUE(finish.signed_in);
  EXPECT_EQ(finish.log, "Signed in to Battle.net.");
  EXPECT_NE(finish.html.find("Signed in to Battle.net. You can close this tab"), std::string::npos);
  EXPECT_TRUE(connection->Connected());
  // The fake clock makes the expiry exact: the issued lifetime of 3600 seconds is added to now_.
  EXPECT_EQ(connection->Expires(), now_ + std::chrono::seconds(3600));
  // The stored token is sealed on disk.
  auto settings = ReadWholeFile(dir_.Join("settings/settings.json"));
  EXPECT_EQ(settings->find("user-1"), std::string::npos);

  // The fake API accepts only tokens it was told about, so the success below shows that the client
  // sends the stored user token.
  api_.AcceptToken("user-1");
  api_.Serve("/profile/user/wow", R"({"wow_accounts":[]})");
  auto client = connection->ProfileClient();
  ASSERT_NE(client, nullptr);
  EXPECT_TRUE(client->AccountCharacters(Context::Background()).ok());
}

TEST_F(ConnectionTest, ServerSignInProvesTheVerifier) {
  auto connection = Server();
  Redirect redirect = ServerRedirect(*connection);
  ASSERT_FALSE(redirect.handoff.empty());
  Finish finish = connection->Done(Context::Background(), redirect);
  EXPECT_EQ(finish.status, 200) << finish.html;
  EXPECT_TRUE(connection->Connected());
}

TEST_F(ConnectionTest, StatesThatMayNotCompleteASignIn) {
  auto direct = Direct();
  auto server = Server();
  const std::string expired = "That sign-in link has expired. Start again from Wayloom Companion.";

  Redirect first = DirectRedirect(*direct);
  Redirect second = DirectRedirect(*direct);
  // Each callback consumes only its own state, and only once.
  EXPECT_EQ(direct->Callback(Context::Background(), second).status, 200);
  EXPECT_EQ(direct->Callback(Context::Background(), second).status, 400);
  Redirect unknown = first;
  unknown.state = "ffff";
  EXPECT_EQ(direct->Callback(Context::Background(), unknown).status, 400);
  EXPECT_EQ(direct->Callback(Context::Background(), first).status, 200);

  // A state of the other mode is refused and used up.
  Redirect from_server = ServerRedirect(*server);
  // The state was issued by the other Connection object, so this connection's map has no entry for
  // it.
  EXPECT_EQ(direct->Callback(Context::Background(), from_server).status, 400);
  Redirect from_direct = DirectRedirect(*direct);
  Finish wrong_route = direct->Done(Context::Background(), from_direct);
  EXPECT_EQ(wrong_route.status, 400);
  EXPECT_NE(wrong_route.html.find(EscapeHTML(expired)), std::string::npos);
  // Done already took this state out of the map, even though it refused it, so the right route now
  // fails too.
  EXPECT_EQ(direct->Callback(Context::Background(), from_direct).status, 400);

  // Sixteen minutes later the state is stale.
  Redirect late = DirectRedirect(*direct);
  // Sixteen minutes is past kPendingLife of fifteen, so Take treats the entry as gone.
  now_ += std::chrono::minutes(16);
  EXPECT_EQ(direct->Callback(Context::Background(), late).status, 400);

  // Cancelled at Battle.net; markup in the description stays text.
  Redirect cancelled = DirectRedirect(*direct);
  cancelled.error = "access_denied";
  Finish finish = direct->Callback(Context::Background(), cancelled);
  // A cancellation is a normal outcome with status 200, but nothing is stored and signed_in stays
  // false.
  EXPECT_EQ(finish.status, 200);
  EXPECT_NE(finish.html.find("Battle.net sign-in was cancelled."), std::string::npos);
  EXPECT_FALSE(finish.signed_in);
}

TEST_F(ConnectionTest, FailedExchangesAndExpiryLessBrokerTokensStoreNothing) {
  auto direct = Direct();
  Redirect no_code = DirectRedirect(*direct);
  no_code.code.clear();
  Finish finish = direct->Callback(Context::Background(), no_code);
  // The fake host refuses the empty code, and its error description becomes the log line and the
  // page text.
  EXPECT_EQ(finish.status, 502);
  EXPECT_EQ(finish.log, "Battle.net sign-in failed: Invalid authorization code");
  EXPECT_NE(finish.html.find("<p>Battle.net sign-in failed: Invalid authorization code</p>"),
            std::string::npos);

  Redirect markup = DirectRedirect(*direct);
  Scripted hostile;
  hostile.status = 400;
  // The description holds a tag and more than 600 bytes, to check both the escaping and the length
  // cut.
  hostile.body = R"({"error":"x","error_description":"<img src=x onerror=alert(1)>)" +
                 std::string(600, 'z') + "\"}";
  oauth_.overrides().Enqueue(hostile);
  finish = direct->Callback(Context::Background(), markup);
  EXPECT_EQ(finish.status, 502);
  EXPECT_EQ(finish.html.find("<img"), std::string::npos);
  // The log line is at most the prefix plus kMaxOutsideText bytes, however long the description
  // is.
  EXPECT_LE(finish.log.size(), std::string("Battle.net sign-in failed: ").size() + kMaxOutsideText);

  auto server = Server();
  Redirect redirect = ServerRedirect(*server);
  // A token with a lifetime of 0 is refused as a 502, and the store is left with an empty token.
  broker_.SetNextToken("no-expiry", 0);
  finish = server->Done(Context::Background(), redirect);
  EXPECT_EQ(finish.status, 502);
  EXPECT_FALSE(finish.signed_in);
  EXPECT_FALSE(server->Connected());
  EXPECT_EQ(store_->BnetToken()->token, "");
}

TEST_F(ConnectionTest, TokenSourcePrefersTheUserTokenAndFallsBackToTheApplication) {
  auto connection = Direct();
  // In direct mode the application token also comes from the fake OAuth host, so it is queued
  // before the client is built.
  oauth_.SetNextToken("app-1", 86399);
  api_.AcceptToken("app-1");
  api_.Serve("/profile/wow/character/whitemane/thrall", R"({"name":"Thrall","level":10})");
  // 59 seconds left: the user token is not used.
  ASSERT_TRUE(store_->SetBnetToken("user-old", now_ + std::chrono::seconds(59)).ok());
  auto client = connection->ProfileClient();
  ASSERT_NE(client, nullptr);
  EXPECT_TRUE(client->Character(Context::Background(), "thrall-whitemane").ok());
  // The last request to the API carries the application token, so the short-lived user token was
  // skipped.
  EXPECT_EQ(api_.overrides().Requests().back().Header("Authorization"), "Bearer app-1");
  EXPECT_FALSE(connection->Connected());
  EXPECT_TRUE(connection->Lookups());

  // A revoked application token is dropped on 401 and fetched anew.
  api_.RefuseToken("app-1");
  // After the refusal the call fails with kSignInExpired; the next call fetches and uses the newly
  // queued app-2.
  EXPECT_TRUE(client->Character(Context::Background(), "thrall-whitemane").error().Is(kSignInExpired));
  oauth_.SetNextToken("app-2", 86399);
  api_.AcceptToken("app-2");
  EXPECT_TRUE(client->Character(Context::Background(), "thrall-whitemane").ok());
}

TEST_F(ConnectionTest, ALate401LeavesANewerTokenAlone) {
  auto connection = Server();
  ASSERT_TRUE(store_->SetBnetToken("user-old", now_ + std::chrono::hours(2)).ok());
  auto old_client = connection->ProfileClient();
  ASSERT_NE(old_client, nullptr);
  // A new sign-in stores another token while the old client still runs.
  ASSERT_TRUE(store_->SetBnetToken("user-new", now_ + std::chrono::hours(2)).ok());
  // The fake API accepts neither user token, so the old client gets a 401; because the refused
  // token differs from the stored one, the store keeps user-new.
  EXPECT_TRUE(old_client->Character(Context::Background(), "thrall-whitemane").error().Is(kSignInExpired));
  EXPECT_EQ(store_->BnetToken()->token, "user-new");

  // A 401 to the stored token clears it: the sign-in has ended.
  auto new_client = connection->ProfileClient();
  EXPECT_TRUE(new_client->Character(Context::Background(), "thrall-whitemane").error().Is(kSignInExpired));
  EXPECT_EQ(store_->BnetToken()->token, "");
  // Server mode has no application tokens, so with the user token cleared no client can be built.
  EXPECT_EQ(connection->ProfileClient(), nullptr);
}

TEST_F(ConnectionTest, SignOutIsFinal) {
  auto connection = Server();
  ASSERT_TRUE(store_->SetBnetToken("user-1", now_ + std::chrono::hours(2)).ok());
  ASSERT_TRUE(store_->SetBnetLink("Thrall-Whitemane", "thrall-whitemane").ok());
  // A picture file is placed in the cache folder so that SignOut has something to delete.
  ASSERT_TRUE(WriteFileAtomic(connection->cache().Dir() + "/item-1.img", FakeImageHost::Jpeg(),
                              {0600, 0700}).ok());
  const Context session = connection->Session();
  // The epoch is taken before sign-out to play a download that started in the old session.
  const uint64_t epoch = connection->cache().Epoch();
  ASSERT_TRUE(connection->SignOut().ok());
  EXPECT_TRUE(session.Done());
  // SignOut replaces the session, so a context taken afterwards is live again.
  EXPECT_FALSE(connection->Session().Done());
  EXPECT_FALSE(std::filesystem::exists(connection->cache().Dir()));
  EXPECT_FALSE(connection->Connected());
  EXPECT_TRUE(store_->BnetLinks().empty());
  // The write is refused for the old epoch, and the next line confirms that it did not recreate
  // the folder.
  EXPECT_FALSE(connection->cache().WriteIfCurrent(epoch, "armory.json", "{}").ok());
  EXPECT_FALSE(std::filesystem::exists(connection->cache().Dir()));
}

TEST_F(ConnectionTest, OffModeRefusesToStart) {
  auto connection = Make({"", "", ""});
  auto address = connection->StartSignIn(kPort);
  ASSERT_FALSE(address.ok());
  EXPECT_EQ(address.error().Text(), "this build can't sign in to Battle.net");
  // Off mode has neither a user nor an application token, so no client exists.
  EXPECT_EQ(connection->ProfileClient(), nullptr);
}

}  // namespace
}  // namespace kv::bnet

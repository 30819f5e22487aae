// The three on-demand AI analyses of one character: the check-up, the
// upgrade paths and the review of the session that just ended. Each runs on
// the request's context with a deadline of its own, so a page that closes
// ends its vendor call.
#include <chrono>

#include "advisor/checkup.h"
#include "advisor/session_review.h"
#include "advisor/upgrade_paths.h"
#include "app/app.h"
#include "app/endpoint_bodies.h"
#include "app/respond.h"

namespace kv::app {
namespace {

// As long as any other AI call may take.
constexpr std::chrono::seconds kAnalysisDeadline{300};

// The provider as the capability C; none, with the 400 answered, when there
// is no provider (no key, not signed in) or it lacks C.
template <class C>
std::shared_ptr<const C> Capability(App& app, web::Response& res, std::string_view lacking) {
  auto provider = app.Provider();
  if (!provider) {
    writeError(res, 400, provider.error().Text());
    return nullptr;
  }
  auto capable = std::dynamic_pointer_cast<const C>(*provider);
  if (!capable) writeError(res, 400, lacking);
  return capable;
}

// A failed analysis as the player reads it.
void WriteFailure(web::Response& res, const Error& error) { writeError(res, 502, error.ShownText()); }

// The body's character with its current snapshot; none, with the 400
// answered, when the body is bad or the character has not synced.
struct SyncedCharacter {
  std::string key;
  std::shared_ptr<const contract::Snapshot> snapshot;
};
std::optional<SyncedCharacter> Synced(engine::Engine& engine, const web::Request& req,
                                      web::Response& res, std::string_view unsynced) {
  keyRequest body;
  if (auto read = readJSON(req, body); !read) {
    writeError(res, 400, read.error().Text());
    return std::nullopt;
  }
  auto snapshot = engine.CurrentSnapshot(body.key);
  if (!snapshot) {
    writeError(res, 400, unsynced);
    return std::nullopt;
  }
  return SyncedCharacter{std::move(body.key), std::move(snapshot)};
}

}  // namespace

void App::handleReview(const Context& ctx, const web::Request& req, web::Response& res,
                       const PathValues&) {
  auto character = Synced(*Engine, req, res, kNoSnapshot);
  if (!character) return;
  auto reviewer = Capability<advisor::Reviewer>(*this, res, "this AI provider can't do check-ups");
  if (!reviewer) return;
  auto review = reviewer->Review(ctx.WithTimeout(kAnalysisDeadline), *character->snapshot);
  if (!review) return WriteFailure(res, review.error());
  Logf("Character check-up ready for {}", character->key);
  writeRecord(res, *review);
}

void App::handleUpgrades(const Context& ctx, const web::Request& req, web::Response& res,
                         const PathValues&) {
  auto character = Synced(*Engine, req, res, "sync from the game first so I know your gear");
  if (!character) return;
  auto planner =
      Capability<advisor::UpgradePlanner>(*this, res, "this AI provider can't plan upgrades");
  if (!planner) return;
  auto paths = planner->UpgradePaths(ctx.WithTimeout(kAnalysisDeadline), *character->snapshot);
  if (!paths) return WriteFailure(res, paths.error());
  Logf("Upgrade paths ready for {}", character->key);
  writeRecord(res, *paths);
}

void App::handleSessionReview(const Context& ctx, const web::Request& req, web::Response& res,
                              const PathValues&) {
  auto session = SessionFor(req, res);
  if (!session) return;
  if (!session->summary.Enough()) {
    writeError(res, 400,
               "not enough of a session yet: play at least 10 minutes, then /reload or log out so Wayloom saves "
               "your progress");
    return;
  }
  auto reviewer =
      Capability<advisor::SessionReviewer>(*this, res, "this AI provider can't review sessions");
  if (!reviewer) return;
  auto report = reviewer->ReviewSession(ctx.WithTimeout(kAnalysisDeadline), *session->snapshot,
                                        json::Encode(session->summary));
  if (!report) return WriteFailure(res, report.error());
  Logf("Session review ready for {}", session->key);
  writeRecord(res, sessionReviewAnswer{std::move(*report), std::move(session->summary)});
}

}  // namespace kv::app

// The phone page: uploading the characters' summary to the account after
// changes, at most every 15 seconds, looking every 5 minutes, and removing
// it when the player switches the page off.
#include "advisor/selection.h"
#include "app/account_client.h"
#include "app/app.h"
#include "app/phone_payload.h"

namespace kv::app {

std::optional<phonePageView> App::PhonePageView(const config::Settings& settings) {
  if (advisor::CoachServer().empty()) return std::nullopt;
  // The page itself is always on the built-in service host.
  return phonePageView{std::string(KV_SERVICE_HOST) + "/app", !settings.phoneOff, Phone.SentAt(), Phone.LastError()};
}

void App::phoneSync(const Context& ctx) {
  const std::string server = advisor::CoachServer();
  if (server.empty() || Config->Settings().phoneOff) return;
  const auto account = Config->CoachToken();
  if (!account || account->token.empty()) return;
  if (!advisor::SafeForToken(server)) {
    Phone.Failed(std::string(advisor::kPlainHttpServer));
    notifyViews();
    return;
  }
  const phoneUpload upload = phonePayload(*Engine, Version, DeviceName());
  if (upload.characters.empty()) return;
  const std::string body = json::Encode(upload);
  const std::string digest = PhoneDigest(body);
  if (!Phone.Due(digest)) return;
  if (auto sent = phoneSend(ctx, server, "PUT", account->token, body); !sent) {
    // An ended sign-in is the account refresh's to show.
    if (sent.error().Is(kSignedOutOfAccount)) return;
    Phone.Failed(sent.error().Text());
  } else {
    Phone.Sent(digest);
  }
  // Shown without a kick: the upload itself is no reason for another one.
  notifyViews();
}

void App::phoneLoop(const Context& ctx) {
  std::optional<Context::Clock::time_point> last_start;
  while (Phone.Kicks().wait_for(ctx, kPhoneLookEvery) != Signal::Wake::kContextDone) {
    if (!ctx.SleepFor(SpacingWait(last_start, Context::Clock::now()))) return;
    last_start = Context::Clock::now();
    phoneSync(ctx);
  }
}

void App::phoneSettingChanged(bool off) {
  Phone.Forget();
  if (!off) {
    Phone.Kick();
    return;
  }
  const std::string server = advisor::CoachServer();
  const auto account = Config->CoachToken();
  if (!advisor::SafeForToken(server) || !account || account->token.empty()) return;
  phone_tasks_.Go([this, server, token = account->token, ctx = background_] {
    if (auto removed = phoneSend(ctx, server, "DELETE", token, std::nullopt); !removed) {
      if (!removed.error().Is(kSignedOutOfAccount)) {
        Logf("Couldn't remove your characters from the phone page: {}", removed.error().Text());
      }
      return;
    }
    Logf("Your characters are no longer on the phone page.");
  });
}

}  // namespace kv::app

// The armory sync: the account's characters, the links between game
// characters and Battle.net characters, and the background reads of each
// character's profile, equipment, statistics, pictures and item icons.
#include <set>

#include "app/app.h"
#include "bnet/errors.h"
#include "bnet/slug.h"

namespace kv::app {

namespace {

// The loop waits kFirstRefresh before its first full refresh and kRefreshEvery between refreshes;
// one character's read is cut off after kReadLimit.
constexpr auto kFirstRefresh = std::chrono::seconds(5);
constexpr auto kRefreshEvery = std::chrono::hours(6);
constexpr auto kReadLimit = std::chrono::seconds(120);

// Becomes the record's error when the Profile API answers not-found for the character.
constexpr std::string_view kNotListedYet =
    "Battle.net doesn't list this character yet. Forever characters appear from level 10, after you log out once.";

// Wall-clock Unix seconds, stored as Armory::fetchedAt, which Load uses to age records.
int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Each task runs on bnet_tasks_ under a cancellable child of the Battle.net session context; while
// the work runs, cancelling background_ cancels it as well.
void App::StartArmoryTask(std::function<void(const Context&)> work) {
  const Context ctx = Bnet->Session().WithCancel();
  bnet_tasks_.Go([this, ctx, work = std::move(work)] {
    const auto with_core = background_.OnCancel([ctx] { ctx.Cancel(); });
    work(ctx);
  });
}

// Returns at once if cancelled during the first wait, and otherwise refreshes once per
// kRefreshEvery until ctx is cancelled. Each round runs under a fresh child of the session that is
// also cancelled when ctx is, and a round is skipped while there is no profile client.
void App::bnetLoop(const Context& ctx) {
  if (!ctx.SleepFor(kFirstRefresh)) return;
  do {
    if (Bnet->ProfileClient()) {
      const Context work = Bnet->Session().WithCancel();
      const auto with_run = ctx.OnCancel([work] { work.Cancel(); });
      bnetRefreshAll(work);
    }
  } while (ctx.SleepFor(kRefreshEvery));
}

// Stores the text and broadcasts it, so an empty text clears the error the dashboard shows.
void App::setArmoryError(std::string text) {
  armory_.SetError(std::move(text));
  broadcast();
}

// The generation and cache epoch come from the start of the read, so a save that runs after a
// sign-out can be refused by both Save and WriteIfCurrent.
void App::saveArmory(ArmoryState::Generation generation, uint64_t cache_epoch) {
  // A failed write leaves the old file; the next read writes again.
  (void)armory_.Save(generation, [&](std::string_view text) {
    return Bnet->cache().WriteIfCurrent(cache_epoch, std::string(kArmoryFile), text);
  });
}

// Reads the account list only while connected, links game characters against the list, then reads
// each of the engine's characters in turn and stops once ctx is done. The generation is taken
// first, so a sign-out during the list read makes SetAccount store nothing.
void App::bnetRefreshAll(const Context& ctx) {
  const auto client = Bnet->ProfileClient();
  if (!client) return;
  const auto generation = armory_.Current();
  if (Bnet->Connected()) {
    auto account = client->AccountCharacters(ctx);
    if (account) {
      armory_.SetAccount(generation, std::move(*account));
    } else if (account.error().Is(bnet::kNotFound)) {
      armory_.SetAccount(generation, {});
    } else {
      if (ctx.Done()) return;
      // A passing failure (rate limit, an outage) keeps the list read last.
      const std::string text = bnet::OutsideText(account.error().Text());
      Logf("Battle.net characters: {}", text);
      setArmoryError(text);
      // An expired sign-in ends the round before any character read; other failures go on with the
      // list read last.
      if (account.error().Is(bnet::kSignInExpired)) return;
    }
  }
  autoLink();
  for (const auto& character : Engine->Characters()) {
    if (ctx.Done()) return;
    bnetSync(ctx, character.key);
  }
}

// Picks the account character for each game character by name, ignoring case. A single match is
// used at once, and a candidate whose surname equals the realm wins among several. For example,
// two Thralls where one has surname Whitemane link that one for a Whitemane character, while two
// Thralls with no matching surname link none.
void App::autoLink() {
  const auto account = armory_.Account();
  const auto generation = armory_.Current();
  for (const auto& character : Engine->Characters()) {
    const std::string name = character.snapshot && !character.snapshot->character.name.empty()
                                 ? character.snapshot->character.name
                                 : character.file.character;
    const std::string wanted = bnet::Lower(name);
    const std::string realm = bnet::Lower(character.file.realm);
    std::vector<const bnet::AccountCharacter*> candidates;
    for (const auto& a : account) {
      if (bnet::Lower(a.name) == wanted) candidates.push_back(&a);
    }
    std::string slug = candidates.size() == 1 ? candidates.front()->slug : std::string();
    for (const auto* a : candidates) {
      if (!a->surname.empty() && bnet::Lower(a->surname) == realm) slug = a->slug;
    }
    if (slug.empty()) continue;
    // Looked at again under the lock, so that a link the player set since
    // is never replaced, and a sign-out is never undone.
    std::scoped_lock lock(links_mu_);
    // The generation check drops a link found in the account list of an ended sign-in; the
    // contains check keeps any link that is already set.
    if (armory_.Current() != generation || Config->BnetLinks().contains(character.key)) continue;
    (void)Config->SetBnetLink(character.key, slug);
  }
}

// A stored link wins. Otherwise the slug is built from the game file's name and realm, and it is
// empty when the key belongs to no engine character.
std::string App::slugFor(const std::string& key) {
  const auto links = Config->BnetLinks();
  if (const auto link = links.find(key); link != links.end()) return link->second;
  for (const auto& character : Engine->Characters()) {
    if (character.key == key) return bnet::Slug(character.file.character, character.file.realm);
  }
  return {};
}

// The generation and cache epoch are taken before any request, so a sign-out during the read
// stores and writes nothing. The key shows as syncing on the dashboard from BeginRead until
// EndRead.
void App::bnetSync(const Context& outer, const std::string& key) {
  const auto generation = armory_.Current();
  const uint64_t cache_epoch = Bnet->cache().Epoch();
  const auto client = Bnet->ProfileClient();
  const std::string slug = slugFor(key);
  if (!client || slug.empty()) return;
  // A read of this key is already marked, so this call returns without reading.
  if (!armory_.BeginRead(key)) return;
  broadcast();
  const Context ctx = outer.WithTimeout(kReadLimit);

  Armory fresh;
  fresh.slug = slug;
  fresh.region = client->Region();
  fresh.fetchedAt = UnixNow();
  // Only a found profile leads to the other requests; not-found gets the fixed text.
  if (auto profile = client->Character(ctx, slug); !profile) {
    if (profile.error().Is(bnet::kNotFound)) {
      fresh.error = kNotListedYet;
    } else {
      fresh.error = bnet::OutsideText(profile.error().Text());
      // An expired sign-in also becomes the armory error, not only this record's error.
      if (profile.error().Is(bnet::kSignInExpired)) setArmoryError(fresh.error);
    }
  } else {
    fresh.profile = std::move(*profile);
    if (auto items = client->Equipment(ctx, slug)) {
      fresh.equipment = std::move(*items);
    } else if (!items.error().Is(bnet::kNotFound)) {
      fresh.error = "Equipment: " + bnet::OutsideText(items.error().Text());
    }
    if (auto stats = client->Statistics(ctx, slug)) fresh.stats = std::move(*stats);
    if (auto media = client->CharacterMedia(ctx, slug)) {
      // The first asset found in this order becomes the render; for example, with only main and
      // inset present, main is used. render is true only when the cache took the picture.
      for (const char* asset : {"main-raw", "main", "inset"}) {
        if (const auto found = media->find(asset); found != media->end()) {
          fresh.render = Bnet->cache().Image(ctx, "render-" + slug, found->second).ok();
          break;
        }
      }
      if (const auto found = media->find("avatar"); found != media->end()) {
        fresh.avatar = Bnet->cache().Image(ctx, "avatar-" + slug, found->second).ok();
      }
    }
  }

  // Cancelled (a sign-out, the program ending): nothing of it is kept.
  if (outer.Done()) {
    armory_.EndRead(key);
    broadcast();
    return;
  }
  // Store returns nothing after a sign-out since `generation`. Otherwise it returns what is
  // stored, which may be the earlier profile with the new error, and the icons are fetched for
  // that record.
  if (const auto stored = armory_.Store(generation, key, std::move(fresh))) {
    if (stored->profile) {
      Logf("Battle.net: read {}'s Armory (level {}, {} items).", stored->profile->name, stored->profile->level,
           stored->equipment.size());
    }
    broadcast();
    prefetchIcons(ctx, key, *stored);
  }
  armory_.EndRead(key);
  // Runs after EndRead even when Store refused the record; Save itself skips an ended generation.
  saveArmory(generation, cache_epoch);
  broadcast();
}

// Takes the union of the record's and the current snapshot's item IDs, so each icon is asked for
// once. IDs of zero or less are skipped, and fetching stops when ctx is done.
void App::prefetchIcons(const Context& ctx, const std::string& key, const Armory& record) {
  std::set<int64_t> ids;
  for (const auto& item : record.equipment) ids.insert(item.itemID);
  if (const auto snapshot = Engine->CurrentSnapshot(key)) {
    for (const auto& item : snapshot->gear) ids.insert(item.itemID);
  }
  for (const int64_t id : ids) {
    if (ctx.Done()) return;
    if (id > 0) (void)Bnet->cache().ItemIcon(ctx, id);
  }
}

}  // namespace kv::app

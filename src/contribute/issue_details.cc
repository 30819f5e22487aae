/*
 * Builds the details a problem report carries: the program and OS, the AI connection, the chosen
 * character's game state and in-game note, and the newest activity-log lines. IssueScrubber
 * gathers every character's names, realms, accounts and file paths into one Scrubber.
 * IssueDetailsFor runs the step, quest, problem, note and log texts through that scrubber before
 * storing them. Digest hashes the record's JSON, so equal inputs give equal digests and a changed
 * field changes it.
 */
#include "contribute/issue_details.h"

#include <fmt/format.h>

#include "contribute/digest.h"
#include "contribute/service_addresses.h"

namespace kv::contribute {

namespace {

// At most this many plan steps, taken from the front of the plan, go into a report.
constexpr size_t kIssueSteps = 5;

std::string StepLine(const contract::PlanStep& step) {
  // Example: text "Step 0" with detail "near Thrall" gives "Step 0 (near Thrall)"; an empty detail
  // leaves the text alone.
  return step.detail.empty() ? step.text : step.text + " (" + step.detail + ")";
}

std::string QuestLine(const contract::Quest& quest) {
  // Example from the tests: quest 870 "The Forgotten Pools", level 20, complete, gives "870 The
  // Forgotten Pools [20, complete]".
  return fmt::format("{} {} [{}{}]", quest.id, quest.title, quest.level, quest.complete ? ", complete" : "");
}

// "21:03:07": the time of day in UTC.
std::string TimeOfDay(SystemTime time) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
  // Wrapped into 0..86399 even for times before the epoch, where % is negative: -1 s gives 86399,
  // shown as 23:59:59.
  const int64_t day = ((seconds % 86400) + 86400) % 86400;
  return fmt::format("{:02}:{:02}:{:02}", day / 3600, day / 60 % 60, day % 60);
}

void ScrubEach(std::vector<std::string>& texts, const Scrubber& scrub) {
  for (std::string& text : texts) text = scrub(text);
}

}  // namespace

std::string AIConnection(const std::string& ai_provider) {
  // Any value other than empty, "coach", "openai" or "mistral" falls through to the Claude key.
  if (ai_provider.empty()) return "Not chosen";
  if (ai_provider == "coach") return "Wayloom Coach";
  if (ai_provider == "openai") return "Own OpenAI key";
  if (ai_provider == "mistral") return "Own Mistral key";
  return "Own Claude key";
}

Scrubber IssueScrubber(const IssueInputs& inputs) {
  ScrubInput scrub = inputs.scrub;
  for (const KnownCharacter& c : inputs.characters) {
    // Names come from every character, chosen or not, and from the file record even without a
    // snapshot, so a second character mentioned in the log is scrubbed too.
    for (const std::string* text : {&c.file.account, &c.file.realm, &c.file.character, &c.file.path}) {
      scrub.names.push_back(*text);
    }
    if (c.snapshot) {
      scrub.names.push_back(c.snapshot->character.key);
      scrub.names.push_back(c.snapshot->character.name);
      scrub.names.push_back(c.snapshot->character.realm);
    }
  }
  return Scrubber(scrub);
}

issueDetails IssueDetailsFor(const IssueInputs& inputs, const std::string& key) {
  issueDetails details;
  details.app = inputs.app;
  details.addon = inputs.addon;
  details.os = BuildOS() + "/" + BuildArch();
  details.extra["AI"] = AIConnection(inputs.aiProvider);

  // An empty key takes the first character. A key matching none leaves chosen null, and the
  // details then carry only the program, OS, AI connection and log.
  const KnownCharacter* chosen = nullptr;
  for (const KnownCharacter& c : inputs.characters) {
    if (key.empty() || c.key == key) {
      chosen = &c;
      break;
    }
  }
  const Scrubber scrub = IssueScrubber(inputs);
  // A character without a snapshot is treated like an unknown key: no game and no note.
  if (chosen != nullptr && chosen->snapshot) {
    const contract::Snapshot& s = *chosen->snapshot;
    // Named only when the game runs an addon version other than the installed one.
    if (!s.addon.empty() && s.addon != details.addon) details.extra["Addon running in game"] = s.addon;
    issueGame game;
    game.flavor = chosen->flavor;
    game.level = s.character.level;
    game.class_ = s.character.class_;
    game.race = s.character.race;
    game.faction = s.character.faction;
    game.zone = s.location.zone;
    game.subzone = s.location.subzone;
    game.x = s.location.x;
    game.y = s.location.y;
    game.mode = s.mode;
    for (size_t i = 0; i < s.plan.steps.size() && i < kIssueSteps; ++i) {
      game.steps.push_back(scrub(StepLine(s.plan.steps[i])));
    }
    for (const contract::Quest& quest : s.quests) game.quests.push_back(scrub(QuestLine(quest)));
    game.problems = s.problems;
    ScrubEach(game.problems, scrub);
    game.savedAt = s.savedAt;
    details.game = std::move(game);
    // A note is offered only when it is newer than the last one sent: a note stamped 500 is left
    // out when issueSentAt is 500 and included when it is 499.
    if (s.issue && !s.issue->note.empty() && s.issue->at > inputs.issueSentAt) {
      contract::IssueNote note = *s.issue;
      note.note = scrub(note.note);
      note.step = scrub(note.step);
      ScrubEach(note.errors, scrub);
      ScrubEach(note.diag, scrub);
      details.inGame = std::move(note);
    }
  }
  const size_t first = inputs.log.size() > kIssueLogLines ? inputs.log.size() - kIssueLogLines : 0;
  for (size_t i = first; i < inputs.log.size(); ++i) {
    // The time and text are joined before scrubbing, so a name anywhere in the line is caught.
    details.log.push_back(scrub(TimeOfDay(inputs.log[i].time) + " " + inputs.log[i].text));
  }
  return details;
}

std::string Digest(const issueDetails& details) { return Sha256Hex(json::Encode(details)); }

}  // namespace kv::contribute

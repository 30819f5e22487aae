/*
 * Collects the phone upload from the engine's characters in order. It skips characters without a
 * snapshot and stops at kPhoneCharacters entries. Each snapshot copy loses its issue and problems,
 * and session and weekly data are added when the engine has them.
 */
#include "app/phone_payload.h"

namespace kv::app {

phoneUpload phonePayload(engine::Engine& engine, std::string app, std::string device) {
  phoneUpload upload{std::move(app), std::move(device), {}};
  for (auto& character : engine.Characters()) {
    if (upload.characters.size() == kPhoneCharacters) break;
    if (!character.snapshot) continue;
    phoneChar entry;
    entry.key = character.key;
    entry.flavor = character.flavor;
    entry.updatedAt = character.updatedAt;
    entry.snapshot = *character.snapshot;
    entry.snapshot.issue.reset();
    entry.snapshot.problems.clear();
    entry.inbox = character.inbox;
    entry.live = character.live;
    // A session with zero saves is left out, so sessionEnough stays false and is omitted from the
    // JSON.
    if (auto [snapshot, summary] = engine.Session(character.key); snapshot && summary.saves > 0) {
      entry.sessionEnough = summary.Enough();
      entry.session = std::move(summary);
    }
    if (auto [report, found] = engine.Weekly(character.key); found) entry.week = std::move(report);
    upload.characters.push_back(std::move(entry));
  }
  return upload;
}

}  // namespace kv::app

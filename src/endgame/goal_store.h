// GoalStore: the characters' gold goals, kept in goals.json in the settings
// folder, and each character's last weekly recap plan, kept in memory only.
// Loaded on first use. Safe from any thread: one lock guards the goals, their
// loading and the file write, and the recaps.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "base/result.h"
#include "endgame/facts.h"

namespace kv::endgame {

class GoalStore {
 public:
  // `log` receives a sentence for the activity log; it is never called with
  // the store's lock held.
  GoalStore(std::string path, std::function<void(std::string)> log);

  // The character's goal, or none.
  std::optional<Goal> GoalOf(const std::string& key);
  // Sets (or, with none, removes) the character's goal. goals.json is
  // written first; the goal changes only once it is saved.
  Status SetGoal(const std::string& key, const std::optional<Goal>& goal);

  void SetRecap(const std::string& key, EndgameReport report);
  std::optional<EndgameReport> Recap(const std::string& key);

 private:
  // Reads goals.json once. A file that exists but cannot be read or is not
  // a goal list is renamed aside (and logged), never overwritten; when even
  // that fails, saving stays refused. Returns the line to log, if any.
  std::string LoadLocked();

  // Constant after construction.
  const std::string path_;
  const std::function<void(std::string)> log_;

  std::mutex mu_;  // guards the members below
  bool loaded_ = false;
  std::optional<Error> unusable_;  // goals.json is in the way and could not be moved
  std::map<std::string, Goal> goals_;
  std::map<std::string, EndgameReport> recaps_;
};

}  // namespace kv::endgame

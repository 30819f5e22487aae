/*
 * Keeps per-character gold goals in a JSON file and recap plans in memory, all under one mutex.
 * Each goal call first runs LoadLocked, which reads the file only the first time. A bad file is
 * renamed aside, and if that rename fails, unusable_ refuses every later SetGoal. Lines for the
 * log are built under the lock and passed to log_ only after it is released.
 */
#include "endgame/goal_store.h"

#include <chrono>

#include <fmt/format.h>

#include "base/atomic_file.h"
#include "base/file_rename.h"

namespace kv::endgame {

GoalStore::GoalStore(std::string path, std::function<void(std::string)> log)
    : path_(std::move(path)), log_(std::move(log)) {}

std::string GoalStore::LoadLocked() {
  // loaded_ is set before the file is read, so a failed load is never retried and its note is
  // produced only once.
  if (loaded_) return {};
  loaded_ = true;
  if (IsMissing(path_)) return {};
  Error problem("");
  if (auto text = ReadWholeFile(path_); !text) {
    problem = text.error();
  } else if (auto decoded = json::Decode(*text, goals_); !decoded) {
    problem = decoded.error();
    // Clearing makes goals start empty, whatever Decode left in goals_ before it failed.
    goals_.clear();
  } else {
    return {};
  }
  // Kept for the player to look at or restore; never written over.
  const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
  const std::string aside = fmt::format("{}.unreadable-{}", path_, stamp);
  if (auto moved = RenameFile(path_, aside); !moved) {
    unusable_ = Error::Wrap("goals.json can't be read and can't be moved aside", moved.error());
    return fmt::format("Gold goals not loaded: {} ({}).", unusable_->Text(), problem.Text());
  }
  return fmt::format("Gold goals could not be read ({}); the file was kept as {} and goals start empty.",
                     problem.Text(), aside);
}

std::optional<Goal> GoalStore::GoalOf(const std::string& key) {
  std::string note;
  std::optional<Goal> goal;
  {
    std::scoped_lock lock(mu_);
    note = LoadLocked();
    if (const auto found = goals_.find(key); found != goals_.end()) goal = found->second;
  }
  // The log is called after the lock is released, so a callback that calls back into the store
  // does not block on the non-recursive mutex.
  if (!note.empty() && log_) log_(std::move(note));
  return goal;
}

Status GoalStore::SetGoal(const std::string& key, const std::optional<Goal>& goal) {
  std::string note;
  Status status;
  {
    std::scoped_lock lock(mu_);
    note = LoadLocked();
    if (unusable_) {
      status = *unusable_;
    } else {
      // The change is made on a copy, and goals_ takes it only after the write succeeds, so a
      // failed write leaves the old goals in memory.
      std::map<std::string, Goal> next = goals_;
      if (goal) {
        next[key] = *goal;
      } else {
        next.erase(key);
      }
      status = WriteFileAtomic(path_, json::Encode(next, json::Style::kIndented) + "\n");
      if (status) goals_ = std::move(next);
    }
  }
  if (!note.empty() && log_) log_(std::move(note));
  return status;
}

void GoalStore::SetRecap(const std::string& key, EndgameReport report) {
  std::scoped_lock lock(mu_);
  recaps_[key] = std::move(report);
}

std::optional<EndgameReport> GoalStore::Recap(const std::string& key) {
  std::scoped_lock lock(mu_);
  const auto found = recaps_.find(key);
  if (found == recaps_.end()) return std::nullopt;
  return found->second;
}

}  // namespace kv::endgame

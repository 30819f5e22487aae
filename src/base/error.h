// Error values: every fallible operation returns one instead of throwing.
// An Error is an immutable value (cheap to copy: it shares its chain) and safe
// to pass between threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// A fixed error compared by identity (Go's sentinel errors). Declare one as a
// namespace-scope constant and test for it with Error::Is.
struct Sentinel {
  std::string_view text;
};

class Error {
 public:
  // A plain error whose text is `message`.
  explicit Error(std::string message);
  // The sentinel itself, so that Is(sentinel) holds.
  Error(const Sentinel& sentinel);  // NOLINT: implicit on purpose

  // `message` followed by ": " and the cause's text, as Go's "%s: %w".
  static Error Wrap(std::string message, const Error& cause);
  // A sentence meant for the user; Text() shows only the sentence and
  // Detail() adds the technical cause for the log.
  static Error User(std::string sentence, const Error& cause);
  static Error User(std::string sentence);
  // A contract mismatch: the other side speaks contract number `got`.
  static Error Contract(int64_t got, std::string message);

  // What the user or caller sees.
  std::string Text() const;
  // Text() plus, for user errors, the cause: what the activity log records.
  std::string Detail() const;

  // True when this error or any error it wraps is `sentinel`.
  bool Is(const Sentinel& sentinel) const;
  bool IsUser() const;
  // The nearest user error in the chain (this one included), or nullptr: its
  // Text() is the sentence and its Cause() the technical reason.
  const Error* FindUser() const;
  // What the player reads: the nearest user error's sentence, else Text().
  std::string ShownText() const;
  // The contract number of the nearest contract error in the chain.
  std::optional<int64_t> ContractGot() const;
  // The wrapped error, or nullptr.
  const Error* Cause() const;

 private:
  enum class Kind { kPlain, kWrap, kUser, kContract, kSentinel };
  struct Node;
  explicit Error(std::shared_ptr<const Node> node) : node_(std::move(node)) {}

  std::shared_ptr<const Node> node_;
};

}  // namespace kv

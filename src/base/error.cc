/*
 * Each Error is a shared pointer to an immutable Node holding its kind, message, optional cause
 * and, for sentinels, the sentinel's address. Chains are walked through Cause(). Text follows only
 * Wrap links and stops at a user sentence. Detail also shows a user error's cause in parentheses.
 * Is, FindUser and ContractGot walk the whole chain to the first match.
 */
#include "base/error.h"

namespace kv {

struct Error::Node {
  Kind kind = Kind::kPlain;
  std::string message;
  std::optional<Error> cause;
  // Is compares this address, not the text, so only errors built from this very Sentinel object
  // match.
  const Sentinel* sentinel = nullptr;
  // Set only for kContract nodes.
  int64_t contract_got = 0;
};

Error::Error(std::string message) {
  auto node = std::make_shared<Node>();
  node->message = std::move(message);
  node_ = std::move(node);
}

Error::Error(const Sentinel& sentinel) {
  auto node = std::make_shared<Node>();
  node->kind = Kind::kSentinel;
  node->message = std::string(sentinel.text);
  // Stores the address of the sentinel, so the Sentinel must outlive every Error made from it.
  node->sentinel = &sentinel;
  node_ = std::move(node);
}

Error Error::Wrap(std::string message, const Error& cause) {
  auto node = std::make_shared<Node>();
  node->kind = Kind::kWrap;
  node->message = std::move(message);
  // The cause is kept as an Error, which shares the cause's node rather than rebuilding it.
  node->cause = cause;
  return Error(std::shared_ptr<const Node>(std::move(node)));
}

Error Error::User(std::string sentence, const Error& cause) {
  auto node = std::make_shared<Node>();
  node->kind = Kind::kUser;
  node->message = std::move(sentence);
  node->cause = cause;
  return Error(std::shared_ptr<const Node>(std::move(node)));
}

Error Error::User(std::string sentence) {
  auto node = std::make_shared<Node>();
  node->kind = Kind::kUser;
  node->message = std::move(sentence);
  return Error(std::shared_ptr<const Node>(std::move(node)));
}

Error Error::Contract(int64_t got, std::string message) {
  auto node = std::make_shared<Node>();
  node->kind = Kind::kContract;
  node->message = std::move(message);
  node->contract_got = got;
  return Error(std::shared_ptr<const Node>(std::move(node)));
}

std::string Error::Text() const {
  // Only Wrap nodes append their cause; a User node hides its cause, so Wrap("advice", User("S.",
  // c)) gives "advice: S.".
  if (node_->kind == Kind::kWrap && node_->cause) {
    return node_->message + ": " + node_->cause->Text();
  }
  return node_->message;
}

std::string Error::Detail() const {
  if (node_->kind == Kind::kUser && node_->cause) {
    // User("No key.", Error("file missing")) gives "No key. (file missing)".
    return node_->message + " (" + node_->cause->Detail() + ")";
  }
  if (node_->kind == Kind::kWrap && node_->cause) {
    return node_->message + ": " + node_->cause->Detail();
  }
  return node_->message;
}

bool Error::Is(const Sentinel& sentinel) const {
  for (const Error* e = this; e != nullptr; e = e->Cause()) {
    if (e->node_->sentinel == &sentinel) return true;
  }
  return false;
}

bool Error::IsUser() const { return FindUser() != nullptr; }

const Error* Error::FindUser() const {
  for (const Error* e = this; e != nullptr; e = e->Cause()) {
    if (e->node_->kind == Kind::kUser) return e;
  }
  return nullptr;
}

std::string Error::ShownText() const {
  const Error* user = FindUser();
  // With no user sentence anywhere in the chain, the full Text() is shown.
  return (user != nullptr ? *user : *this).Text();
}

std::optional<int64_t> Error::ContractGot() const {
  for (const Error* e = this; e != nullptr; e = e->Cause()) {
    if (e->node_->kind == Kind::kContract) return e->node_->contract_got;
  }
  return std::nullopt;
}

const Error* Error::Cause() const {
  // Points into the shared node, so it stays valid while this Error, or any copy sharing its node,
  // lives.
  return node_->cause ? &*node_->cause : nullptr;
}

}  // namespace kv

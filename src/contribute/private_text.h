// PrivateText: tells whether a text names the player: one of their character
// names, realms or account names (as a whole word, in any letter case), an
// e-mail address or a file path. Built once per report from the player's
// names; immutable afterwards and safe to use from several threads.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace kv::contribute {

class PrivateText {
 public:
  explicit PrivateText(const std::vector<std::string>& names);
  ~PrivateText();
  PrivateText(PrivateText&&) noexcept;

  bool Holds(std::string_view text) const;

 private:
  std::unique_ptr<re2::RE2> names_;  // none when there are no names
};

// The e-mail address pattern the problem reports' scrubber shares.
extern const char kEmailPattern[];

}  // namespace kv::contribute

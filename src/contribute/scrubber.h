// Scrubber: takes personal details out of free text before a problem report
// leaves the machine: the game folder, the home folder, the system user
// name, the player's names, realms and accounts (in any letter case, also
// with doubled backslashes, forward slashes or as Battle.net slugs),
// secrets and anything shaped like an API key or bearer token, and e-mail
// addresses. Immutable once built; safe from several threads.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace kv::contribute {

struct ScrubInput {
  std::string game_folder;          // -> "<game>"
  std::string home;                 // -> "~"
  std::string user;                 // the system user name -> "<user>"
  std::vector<std::string> names;   // characters, realms, accounts, paths -> "<character>"
  std::vector<std::string> secrets; // keys and tokens -> "<secret>"
};

class Scrubber {
 public:
  explicit Scrubber(const ScrubInput& input);
  ~Scrubber();
  Scrubber(Scrubber&&) noexcept;

  std::string operator()(std::string_view text) const;

 private:
  struct Pair;
  std::vector<Pair> pairs_;             // in order of precedence
  std::unique_ptr<re2::RE2> any_;       // any old text of pairs_, leftmost first
};

}  // namespace kv::contribute

#include "contribute/private_text.h"

#include <re2/re2.h>

namespace kv::contribute {

const char kEmailPattern[] = R"([^\s@]+@[^\s@]+\.[A-Za-z]{2,})";

namespace {

// A drive ("C:\", "d:/"), a backslash between two names, or a rooted or
// home-relative folder ("/home/ann/", "~/x/"): anything that looks like a
// place in a file system rather than words of the game.
const RE2& Shapes() {
  static const RE2 shapes(std::string("(") + kEmailPattern +
                          R"()|(?:^|[^A-Za-z])[A-Za-z]:[\\/]|[^\s\\]\\[^\s\\]|(?:^|[\s"'(=])~?/[^\s/]+/)");
  return shapes;
}

}  // namespace

PrivateText::PrivateText(const std::vector<std::string>& names) {
  std::string alternatives;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    if (!alternatives.empty()) alternatives += '|';
    alternatives += RE2::QuoteMeta(name);
  }
  if (alternatives.empty()) return;
  // A whole word: not inside a longer run of letters and digits.
  RE2::Options options;
  options.set_case_sensitive(false);
  names_ = std::make_unique<RE2>(R"((?:^|[^\pL\pN])(?:)" + alternatives + R"()(?:$|[^\pL\pN]))", options);
}

PrivateText::~PrivateText() = default;
PrivateText::PrivateText(PrivateText&&) noexcept = default;

bool PrivateText::Holds(std::string_view text) const {
  if (RE2::PartialMatch(text, Shapes())) return true;
  return names_ != nullptr && RE2::PartialMatch(text, *names_);
}

}  // namespace kv::contribute

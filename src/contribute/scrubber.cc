#include "contribute/scrubber.h"

#include <algorithm>

#include <re2/re2.h>

#include "base/go_text.h"
#include "contribute/private_text.h"

namespace kv::contribute {

namespace {

// A vendor's API key ("sk-ant-...", "sk-proj-...", "sk-...") or a bearer
// token, whatever its owner.
constexpr char kSecretShapes[] = R"(\bsk-[A-Za-z0-9_\-]{16,}|(?i:bearer)\s+[A-Za-z0-9._~+/=\-]{8,})";

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// "Twisting Nether" -> "twisting-nether", "Mal'Ganis" -> "malganis".
std::string Slug(std::string_view text) {
  std::string slug;
  for (char c : ascii_lower(text)) {
    if (c == ' ') {
      slug += '-';
    } else if (c != '\'') {
      slug += c;
    }
  }
  return slug;
}

// The ways a text shows up in logs and notes: as it is, with doubled
// backslashes (escaped), with forward slashes, and as a slug.
std::vector<std::string> Forms(const std::string& text) {
  std::vector<std::string> forms = {text, ReplaceAll(text, "\\", "\\\\"), ReplaceAll(text, "\\", "/"), Slug(text)};
  std::sort(forms.begin(), forms.end());
  forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
  return forms;
}

}  // namespace

// One old text or pattern and what replaces it. Texts are compared in
// lower case; only the two patterns are regular expressions of their own.
struct Scrubber::Pair {
  std::string lower;            // the old text, lower case; empty for a pattern
  std::unique_ptr<RE2> pattern;
  std::string replacement;

  bool Matches(std::string_view found) const {
    return pattern ? RE2::FullMatch(found, *pattern) : ascii_lower(found) == lower;
  }
};

Scrubber::Scrubber(const ScrubInput& input) {
  RE2::Options options;
  options.set_case_sensitive(false);
  options.set_log_errors(false);
  std::string any;
  auto add_pattern = [&](const std::string& pattern, std::string replacement) {
    if (!any.empty()) any += '|';
    any += pattern;
    pairs_.push_back({"", std::make_unique<RE2>(pattern, options), std::move(replacement)});
  };
  auto add_text = [&](const std::string& text, size_t min_size, const std::string& replacement) {
    if (text.size() < min_size) return;
    for (const std::string& form : Forms(text)) {
      if (form.size() < min_size) continue;
      if (!any.empty()) any += '|';
      any += RE2::QuoteMeta(form);
      pairs_.push_back({ascii_lower(form), nullptr, replacement});
    }
  };
  // Longer texts first: the game folder usually lies inside the home folder
  // and holds the user name.
  for (const std::string& secret : input.secrets) add_text(secret, 8, "<secret>");
  add_pattern(kSecretShapes, "<secret>");
  add_text(input.game_folder, 4, "<game>");
  add_text(input.home, 4, "~");
  // A longer name before one it contains; each name once, whatever its case.
  std::vector<std::string> names = input.names;
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() > b.size() : ascii_lower(a) < ascii_lower(b);
  });
  names.erase(std::unique(names.begin(), names.end(),
                          [](const std::string& a, const std::string& b) { return ascii_lower(a) == ascii_lower(b); }),
              names.end());
  for (const std::string& name : names) add_text(name, 3, "<character>");
  add_text(input.user, 3, "<user>");
  add_pattern(kEmailPattern, "<email>");
  any_ = std::make_unique<RE2>(any, options);
}

Scrubber::~Scrubber() = default;
Scrubber::Scrubber(Scrubber&&) noexcept = default;

std::string Scrubber::operator()(std::string_view text) const {
  if (pairs_.empty() || !any_->ok()) return std::string(text);
  std::string out;
  // Scan left to right; at each match, the first pair (in precedence order)
  // that matches the same text gives the replacement.
  re2::StringPiece rest(text.data(), text.size());
  while (!rest.empty()) {
    re2::StringPiece found;
    if (!any_->Match(rest, 0, rest.size(), RE2::UNANCHORED, &found, 1) || found.empty()) break;
    out.append(rest.data(), found.data() - rest.data());
    // A name matched in a case only Unicode folds ("ÆRIN" for "ærin").
    std::string_view replacement = "<character>";
    for (const Pair& pair : pairs_) {
      if (pair.Matches(std::string_view(found.data(), found.size()))) {
        replacement = pair.replacement;
        break;
      }
    }
    out += replacement;
    rest.remove_prefix(found.data() + found.size() - rest.data());
  }
  out.append(rest.data(), rest.size());
  return out;
}

}  // namespace kv::contribute

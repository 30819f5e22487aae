/*
 * Reads the version line from an addon manifest and compares dotted version texts. ParseTocVersion
 * scans the text line by line; on each line it strips a carriage return, a byte-order mark and
 * white space, and it returns the value after the first version key. TocVersion only adds reading
 * the file. White space includes several multi-byte spaces, matched by byte pattern in
 * UnicodeSpaceWidthAt and removed whole by TrimSpace. IsVersion and NewerVersion share Split, and
 * NewerVersion reads each part through LeadingNumber.
 */
#include "wow/toc_version.h"

#include <cstdint>
#include <vector>

#include "base/atomic_file.h"

namespace kv::wow {
namespace {

// Manifest lines longer than this end the scan, as they cannot be ours.
constexpr size_t kMaxTocLine = 65536;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kVersionPrefix = "## Version:";

bool IsAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Trims white space as Go's strings.TrimSpace does, including the Unicode
// spaces a text editor may leave behind (U+0085, U+00A0, U+1680, U+2000 to
// U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
size_t UnicodeSpaceWidthAt(std::string_view s, size_t i) {
  // Each byte is read as unsigned so that comparisons with values such as 0xC2 hold where char is
  // signed.
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  if (IsAsciiSpace(s[i])) return 1;
  // A two-byte space needs both bytes inside s; the bound keeps the read of s[i + 1] in range.
  if (i + 1 < s.size() && b(i) == 0xC2 && (b(i + 1) == 0x85 || b(i + 1) == 0xA0)) return 2;
  if (i + 2 < s.size()) {
    const unsigned x = b(i), y = b(i + 1), z = b(i + 2);
    if (x == 0xE1 && y == 0x9A && z == 0x80) return 3;                   // U+1680
    if (x == 0xE2 && y == 0x80 && (z <= 0x8A || z == 0xA8 || z == 0xA9 || z == 0xAF)) return 3;
    if (x == 0xE2 && y == 0x81 && z == 0x9F) return 3;                   // U+205F
    if (x == 0xE3 && y == 0x80 && z == 0x80) return 3;                   // U+3000
  }
  return 0;
}

size_t UnicodeSpaceWidthBefore(std::string_view s, size_t end) {
  // Tries each width that ends exactly at end, and accepts one only when the match found there has
  // that same width; a longer sequence that starts earlier, or one that runs past end, is never
  // taken.
  for (size_t width = 1; width <= 3 && width <= end; ++width) {
    if (UnicodeSpaceWidthAt(s, end - width) == width) return width;
  }
  return 0;
}

std::string_view TrimSpace(std::string_view s) {
  size_t start = 0;
  // The loop steps by the width found, so a multi-byte space is removed whole.
  while (start < s.size()) {
    const size_t w = UnicodeSpaceWidthAt(s, start);
    if (w == 0) break;
    start += w;
  }
  size_t end = s.size();
  // end > start keeps the trailing loop from crossing what the leading loop kept; an all-space
  // line trims to empty.
  while (end > start) {
    const size_t w = UnicodeSpaceWidthBefore(s, end);
    if (w == 0) break;
    end -= w;
  }
  return s.substr(start, end - start);
}

// Always returns at least one part: "" gives [""], "1." gives ["1", ""], and "1..2" gives ["1",
// "", "2"].
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

// The leading decimal integer of a version part: an optional sign and
// digits. Anything else, or a number too large for 64 bits, reads as 0.
int64_t LeadingNumber(std::string_view part) {
  size_t i = 0;
  bool negative = false;
  if (i < part.size() && (part[i] == '+' || part[i] == '-')) {
    negative = part[i] == '-';
    ++i;
  }
  const size_t digits = i;
  uint64_t value = 0;
  while (i < part.size() && part[i] >= '0' && part[i] <= '9') {
    const unsigned d = static_cast<unsigned>(part[i] - '0');
    // The check runs before multiplying, so value * 10 + d cannot wrap; twenty nines exceed
    // UINT64_MAX and give 0.
    if (value > (UINT64_MAX - d) / 10) return 0;
    value = value * 10 + d;
    ++i;
  }
  // No digit after the optional sign, as in "", "-" or "beta", reads as 0.
  if (i == digits) return 0;
  if (negative) {
    // One past INT64_MAX is allowed for a negative number so that INT64_MIN itself parses.
    if (value > static_cast<uint64_t>(INT64_MAX) + 1) return 0;
    return static_cast<int64_t>(0 - value);
  }
  if (value > static_cast<uint64_t>(INT64_MAX)) return 0;
  return static_cast<int64_t>(value);
}

}  // namespace

std::string TocVersion(const std::string& path) {
  auto bytes = ReadWholeFile(path);
  // Any read failure gives an empty result, meaning no manifest; a readable empty file goes on to
  // give "unknown".
  if (!bytes.ok()) return "";
  return ParseTocVersion(*bytes);
}

std::string ParseTocVersion(std::string_view bytes) {
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    // next skips past the newline; a last line without one is still scanned before the loop ends.
    const size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    // The length test runs before the carriage return is removed, so it counts that byte; a line
    // that is too long stops the whole scan, not just that line.
    if (line.size() > kMaxTocLine) break;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A byte-order mark is removed from any line that starts with one, not only the first.
    if (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
    line = TrimSpace(line);
    // The key is matched after trimming, so indented lines count, but the key's letter case and
    // the single space after the hashes must match exactly.
    if (line.starts_with(kVersionPrefix)) {
      const std::string_view version = TrimSpace(line.substr(kVersionPrefix.size()));
      // The first match returns at once, so a later version line is never seen.
      return std::string(version.empty() ? kUnknownVersion : version);
    }
    start = next;
  }
  return std::string(kUnknownVersion);
}

bool IsVersion(std::string_view text) {
  for (const std::string_view part : Split(text, '.')) {
    // Empty parts fail, so "", "1." and "1..2" are not versions; only a part's first character is
    // checked, so "1-beta" passes.
    if (part.empty() || part[0] < '0' || part[0] > '9') return false;
  }
  return true;
}

bool NewerVersion(std::string_view a, std::string_view b) {
  const auto pa = Split(a, '.');
  const auto pb = Split(b, '.');
  // Parts missing from the shorter text count as 0, so "1.0" and "1.0.0" compare equal.
  const size_t n = pa.size() > pb.size() ? pa.size() : pb.size();
  for (size_t i = 0; i < n; ++i) {
    const int64_t x = i < pa.size() ? LeadingNumber(pa[i]) : 0;
    const int64_t y = i < pb.size() ? LeadingNumber(pb[i]) : 0;
    // The first differing part decides: for "0.10.0" against "0.9.6", 0 equals 0, then 10 > 9
    // gives true.
    if (x != y) return x > y;
  }
  // Equal versions are not newer, so the comparison is strict in both directions.
  return false;
}

}  // namespace kv::wow

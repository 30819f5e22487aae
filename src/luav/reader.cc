#include "luav/reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "base/go_text.h"
#include "luav/number_text.h"

namespace kv::luav {

using detail::Pair;
using detail::Slot;

namespace {

// Byte classes for the scanner.
enum : uint8_t {
  kSpace = 1,         // space, \t, \n, \v, \f, \r
  kNameStart = 2,     // A-Z a-z _
  kNameChar = 4,      // name start or digit
  kNumberChar = 8,    // digits . x X a-f A-F p P
  kStringStop = 16,   // ends a run of plain string bytes: " ' \ \n
};

constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> classes{};
  for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) {
    classes[static_cast<uint8_t>(c)] |= kSpace;
  }
  for (int c = 0; c < 256; ++c) {
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    bool digit = c >= '0' && c <= '9';
    bool hex_letter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (letter || c == '_') classes[c] |= kNameStart | kNameChar;
    if (digit) classes[c] |= kNameChar;
    if (digit || hex_letter || c == '.' || c == 'x' || c == 'X' || c == 'p' ||
        c == 'P') {
      classes[c] |= kNumberChar;
    }
  }
  for (char c : {'"', '\'', '\\', '\n'}) {
    classes[static_cast<uint8_t>(c)] |= kStringStop;
  }
  return classes;
}

constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

inline bool Is(char c, uint8_t cls) {
  return (kClasses[static_cast<uint8_t>(c)] & cls) != 0;
}

Slot StringSlot(const char* chars, size_t size) {
  Slot slot;
  slot.kind = Kind::kString;
  slot.size = static_cast<uint32_t>(size);
  slot.chars = chars;
  return slot;
}

Slot NumberSlot(double number) {
  Slot slot;
  slot.kind = Kind::kNumber;
  slot.size = 0;
  slot.number = number;
  return slot;
}

Slot BooleanSlot(bool value) {
  Slot slot;
  slot.kind = Kind::kBoolean;
  slot.size = 0;
  slot.number = 0;
  slot.boolean = value;
  return slot;
}

Slot AbsentSlot() {
  Slot slot;
  slot.kind = Kind::kAbsent;
  slot.size = 0;
  slot.number = 0;
  return slot;
}

std::string_view KeyOf(const Pair& pair) {
  return std::string_view(pair.key.chars, pair.key.size);
}

// Byte order of keys; the first bytes usually differ, so look at them before
// calling into the library.
inline bool KeyLess(const Pair& a, const Pair& b) {
  if (a.key.size != 0 && b.key.size != 0 && a.key.chars[0] != b.key.chars[0]) {
    return static_cast<uint8_t>(a.key.chars[0]) <
           static_cast<uint8_t>(b.key.chars[0]);
  }
  return KeyOf(a) < KeyOf(b);
}

inline bool KeyEqual(const Pair& a, const Pair& b) {
  return a.key.size == b.key.size &&
         std::memcmp(a.key.chars, b.key.chars, a.key.size) == 0;
}

// For a decimal text that parsed but lies out of range: whether it is too
// small (and so reads as zero) rather than too large.
bool IsUnderflow(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  int64_t magnitude = 0;  // decimal exponent of the first significant digit
  bool found = false;
  int64_t integer_digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (found || text[i] != '0') {
      found = true;
      ++integer_digits;
    }
  }
  if (found) {
    magnitude = integer_digits - 1;
  } else if (i < text.size() && text[i] == '.') {
    int64_t zeros = 0;
    for (++i; i < text.size() && text[i] == '0'; ++i) ++zeros;
    magnitude = -(zeros + 1);
  }
  while (i < text.size() && text[i] != 'e' && text[i] != 'E') ++i;
  if (i < text.size()) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negative = text[i] == '-';
      ++i;
    }
    int64_t exponent = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      exponent = std::min<int64_t>(exponent * 10 + (text[i] - '0'),
                                   int64_t{1} << 40);
    }
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude < 0;
}

// Converts number text as the reader defines it: hexadecimal integers with a
// 0x prefix (no fractions or exponents), otherwise a decimal float.
bool ConvertNumber(std::string_view text, double* out) {
  bool negative = !text.empty() && text[0] == '-';
  std::string_view body = text.substr(negative ? 1 : 0);
  if (body.size() >= 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
    std::string_view digits = body.substr(2);
    if (digits.empty()) return false;
    uint64_t magnitude = 0;
    for (char c : digits) {
      int v;
      if (c >= '0' && c <= '9') {
        v = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        v = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        v = c - 'A' + 10;
      } else {
        return false;
      }
      if (magnitude > (std::numeric_limits<uint64_t>::max() >> 4)) return false;
      magnitude = magnitude * 16 + static_cast<uint64_t>(v);
    }
    constexpr uint64_t kMinMagnitude = uint64_t{1} << 63;
    if (magnitude > (negative ? kMinMagnitude : kMinMagnitude - 1)) return false;
    int64_t value = negative ? static_cast<int64_t>(0 - magnitude)
                             : static_cast<int64_t>(magnitude);
    *out = static_cast<double>(value);
    return true;
  }
  const char* end = text.data() + text.size();
  auto result = std::from_chars(text.data(), end, *out, std::chars_format::general);
  if (result.ptr != end) return false;
  if (result.ec == std::errc()) return true;
  if (result.ec == std::errc::result_out_of_range && IsUnderflow(text)) {
    *out = negative ? -0.0 : 0.0;
    return true;
  }
  return false;
}

// Entries of the tables being read, innermost table last.
class EntryStack {
 public:
  size_t size() const { return size_; }
  Pair* data() { return data_.get(); }
  void push_back(const Pair& entry) {
    if (size_ == capacity_) Grow();
    data_[size_++] = entry;
  }
  // Pops down to `size` entries.
  void resize(size_t size) { size_ = size; }

 private:
  void Grow() {
    size_t capacity = capacity_ == 0 ? 1024 : capacity_ * 2;
    auto data = std::make_unique_for_overwrite<Pair[]>(capacity);
    if (size_ != 0) std::memcpy(data.get(), data_.get(), size_ * sizeof(Pair));
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<Pair[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace

// One read of one input: a single read position moving forward over the
// bytes. Finished table entries wait on a shared stack until their table
// closes, then move into the arena as one contiguous block.
class Parser {
 public:
  explicit Parser(std::unique_ptr<std::string> input)
      : input_(std::move(input)),
        begin_(input_->data()),
        p_(begin_),
        end_(begin_ + input_->size()) {}

  Result<Document> Run();

 private:
  void SkipSpace() {
    for (;;) {
      while (p_ != end_ && Is(*p_, kSpace)) ++p_;
      if (end_ - p_ >= 2 && p_[0] == '-' && p_[1] == '-') {
        SkipComment();
        continue;
      }
      return;
    }
  }
  void SkipComment();
  // The level of a long bracket opening at `at` ("[", level × "=", "["), or
  // -1 when there is none.
  ptrdiff_t LongBracketLevel(const char* at) const;
  // The "]" that starts the closing bracket of `level` at or after `from`.
  const char* FindLongClose(const char* from, ptrdiff_t level) const;
  const char* ScanName(const char* at) const {
    while (at != end_ && Is(*at, kNameChar)) ++at;
    return at;
  }

  bool ReadValue(int depth, Slot* out);
  bool ReadNameValue(const char* name, const char* name_end, Slot* out);
  bool ReadNumber(Slot* out);
  bool ReadQuoted(Slot* out);
  bool ReadQuotedEscaped(char quote, const char* start, Slot* out);
  bool ReadLongString(Slot* out);
  bool ReadTable(int depth, Slot* out);

  // Turns the stack entries from `base` on into a list, a map or nothing,
  // and pops them.
  void BuildTable(size_t base, bool in_order, Slot* out);
  bool IsList(const Pair* entries, size_t count);
  void BuildMap(size_t base, Slot* out);
  Slot CopyString(const char* chars, size_t size) {
    char* copy = arena_.AllocateArray<char>(size);
    if (size != 0) std::memcpy(copy, chars, size);
    return StringSlot(copy, size);
  }

  bool Fail(std::string message) { return FailAt(p_, std::move(message)); }
  bool FailAt(const char* at, std::string message) {
    error_at_ = at;
    error_ = std::move(message);
    return false;
  }

  std::unique_ptr<std::string> input_;
  const char* begin_;
  const char* p_;
  const char* end_;
  Arena arena_;
  EntryStack stack_;
  std::vector<uint8_t> seen_;   // scratch for the list test
  std::string scratch_;         // scratch for decoding escapes
  const char* error_at_ = nullptr;
  std::string error_;
};

void Parser::SkipComment() {
  p_ += 2;
  ptrdiff_t level = LongBracketLevel(p_);
  if (level >= 0) {
    const char* close = FindLongClose(p_ + level + 2, level);
    // An unterminated long comment runs to the end of the input.
    p_ = close == nullptr ? end_ : close + level + 2;
    return;
  }
  const void* newline = std::memchr(p_, '\n', static_cast<size_t>(end_ - p_));
  p_ = newline == nullptr ? end_ : static_cast<const char*>(newline);
}

ptrdiff_t Parser::LongBracketLevel(const char* at) const {
  if (at == end_ || *at != '[') return -1;
  const char* p = at + 1;
  while (p != end_ && *p == '=') ++p;
  if (p == end_ || *p != '[') return -1;
  return p - at - 1;
}

const char* Parser::FindLongClose(const char* from, ptrdiff_t level) const {
  const char* p = from;
  while (p != end_) {
    p = static_cast<const char*>(
        std::memchr(p, ']', static_cast<size_t>(end_ - p)));
    if (p == nullptr) return nullptr;
    const char* q = p + 1;
    while (q != end_ && *q == '=') ++q;
    if (q - p - 1 == level && q != end_ && *q == ']') return p;
    // Every "=" after this "]" was looked at once; the next candidate is at
    // or after q.
    p = q;
  }
  return nullptr;
}

bool Parser::ReadValue(int depth, Slot* out) {
  if (depth > kMaxDepth) return Fail("tables nested too deeply");
  SkipSpace();
  if (p_ == end_) return Fail("unexpected end of file");
  char c = *p_;
  if (c == '"' || c == '\'') return ReadQuoted(out);
  if (c == '-' || c == '.' || (c >= '0' && c <= '9')) return ReadNumber(out);
  if (c == '{') {
    ++p_;
    return ReadTable(depth + 1, out);
  }
  if (Is(c, kNameStart)) {
    const char* name = p_;
    p_ = ScanName(p_);
    return ReadNameValue(name, p_, out);
  }
  if (c == '[') {
    if (LongBracketLevel(p_) < 0) return Fail("unexpected '['");
    return ReadLongString(out);
  }
  return Fail(fmt::format("unexpected character {}",
                          quote_rune(static_cast<uint8_t>(c))));
}

bool Parser::ReadNameValue(const char* name, const char* name_end, Slot* out) {
  std::string_view text(name, static_cast<size_t>(name_end - name));
  if (text == "true" || text == "false") {
    *out = BooleanSlot(text == "true");
    return true;
  }
  if (text == "nil") {
    *out = AbsentSlot();
    return true;
  }
  return FailAt(name_end, fmt::format("unexpected name {} (only data is allowed)",
                                      quote(text)));
}

bool Parser::ReadNumber(Slot* out) {
  static constexpr double kPowersOfTen[] = {
      1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12,
      1e13, 1e14, 1e15};
  const char* start = p_;
  const char* q = p_;
  const bool negative = *q == '-';
  if (negative) ++q;
  // Fast path for the shapes game data is made of: digits with an optional
  // fraction, at most 15 significant digits in all. Such a number is an exact
  // integer divided by an exact power of ten, and one IEEE division rounds
  // that correctly.
  uint64_t mantissa = 0;
  const char* digits = q;
  while (q != end_ && static_cast<unsigned>(*q - '0') < 10) {
    mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
    ++q;
  }
  ptrdiff_t count = q - digits;
  ptrdiff_t fraction = 0;
  if (q != end_ && *q == '.') {
    const char* fraction_digits = ++q;
    while (q != end_ && static_cast<unsigned>(*q - '0') < 10) {
      mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
      ++q;
    }
    fraction = q - fraction_digits;
    count += fraction;
  }
  if (count >= 1 && count <= 15 && (q == end_ || !Is(*q, kNumberChar))) {
    double value = static_cast<double>(mantissa);
    if (fraction != 0) value /= kPowersOfTen[fraction];
    *out = NumberSlot(negative ? -value : value);
    p_ = q;
    return true;
  }
  // Everything else: take the whole number text, then convert it.
  p_ = negative ? start + 1 : start;
  while (p_ != end_) {
    char c = *p_;
    if (Is(c, kNumberChar) ||
        ((c == '+' || c == '-') && (p_[-1] == 'e' || p_[-1] == 'E'))) {
      ++p_;
      continue;
    }
    break;
  }
  std::string_view text(start, static_cast<size_t>(p_ - start));
  double number;
  if (!ConvertNumber(text, &number)) {
    return Fail(fmt::format("bad number {}", quote(text)));
  }
  *out = NumberSlot(number);
  return true;
}

bool Parser::ReadQuoted(Slot* out) {
  const char quote = *p_++;
  const char* start = p_;
  for (;;) {
    while (p_ != end_ && !Is(*p_, kStringStop)) ++p_;
    if (p_ == end_) return Fail("unterminated string");
    char c = *p_;
    if (c == quote) {
      *out = StringSlot(start, static_cast<size_t>(p_ - start));
      ++p_;
      return true;
    }
    if (c == '\\') return ReadQuotedEscaped(quote, start, out);
    if (c == '\n') return Fail("newline in string");
    ++p_;  // the other quote character
  }
}

bool Parser::ReadQuotedEscaped(char quote, const char* start, Slot* out) {
  scratch_.assign(start, p_);
  for (;;) {
    const char* run = p_;
    while (p_ != end_ && !Is(*p_, kStringStop)) ++p_;
    scratch_.append(run, p_);
    if (p_ == end_) return Fail("unterminated string");
    char c = *p_;
    if (c == quote) break;
    if (c == '\n') return Fail("newline in string");
    ++p_;
    if (c != '\\') {  // the other quote character
      scratch_.push_back(c);
      continue;
    }
    if (p_ == end_) return Fail("unterminated string");
    c = *p_++;
    switch (c) {
      case '\n': scratch_.push_back('\n'); break;
      case '\r':
        scratch_.push_back('\n');
        if (p_ != end_ && *p_ == '\n') ++p_;
        break;
      case '"':
      case '\'':
      case '\\': scratch_.push_back(c); break;
      case 'a': scratch_.push_back('\a'); break;
      case 'b': scratch_.push_back('\b'); break;
      case 'f': scratch_.push_back('\f'); break;
      case 'n': scratch_.push_back('\n'); break;
      case 'r': scratch_.push_back('\r'); break;
      case 't': scratch_.push_back('\t'); break;
      case 'v': scratch_.push_back('\v'); break;
      default: {
        if (c < '0' || c > '9') {
          // Go's %c of a byte: the character with that code point.
          std::string shown;
          append_rune(shown, static_cast<uint8_t>(c));
          return Fail("bad escape \\" + shown);
        }
        int value = c - '0';
        for (int i = 0; i < 2 && p_ != end_ && *p_ >= '0' && *p_ <= '9'; ++i) {
          value = value * 10 + (*p_++ - '0');
        }
        if (value > 255) return Fail(fmt::format("bad escape \\{}", value));
        scratch_.push_back(static_cast<char>(value));
      }
    }
  }
  ++p_;
  *out = CopyString(scratch_.data(), scratch_.size());
  return true;
}

bool Parser::ReadLongString(Slot* out) {
  ptrdiff_t level = LongBracketLevel(p_);
  const char* content = p_ + level + 2;
  const char* close = FindLongClose(content, level);
  if (close == nullptr) {
    p_ = end_;
    return Fail("unterminated long string");
  }
  if (content != close && *content == '\r') ++content;
  if (content != close && *content == '\n') ++content;
  *out = StringSlot(content, static_cast<size_t>(close - content));
  p_ = close + level + 2;
  return true;
}

bool Parser::ReadTable(int depth, Slot* out) {
  const size_t base = stack_.size();
  int64_t counter = 1;
  // Whether every entry so far had the number key equal to its own position:
  // then the table is a list in reading order and needs no further test.
  bool in_order = true;
  for (;;) {
    SkipSpace();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      BuildTable(base, in_order, out);
      return true;
    }
    Pair entry{};
    bool keyed = false;
    bool have_value = false;
    if (p_ != end_ && *p_ == '[' &&
        (end_ - p_ < 2 || (p_[1] != '[' && p_[1] != '='))) {
      ++p_;
      // Keys are mostly quoted strings written as ["key"] = value.
      if (depth <= kMaxDepth && p_ != end_ && *p_ == '"') {
        if (!ReadQuoted(&entry.key)) return false;
      } else if (!ReadValue(depth, &entry.key)) {
        return false;
      }
      if (end_ - p_ >= 3 && p_[0] == ']' && p_[1] == ' ' && p_[2] == '=') {
        p_ += 3;
      } else {
        SkipSpace();
        if (p_ == end_ || *p_ != ']') return Fail("expected ']'");
        ++p_;
        SkipSpace();
        if (p_ == end_ || *p_ != '=') return Fail("expected '='");
        ++p_;
      }
      keyed = true;
    } else if (p_ != end_ && Is(*p_, kNameStart)) {
      const char* name = p_;
      const char* name_end = ScanName(p_);
      p_ = name_end;
      SkipSpace();
      if (p_ != end_ && *p_ == '=') {
        ++p_;
        entry.key = StringSlot(name, static_cast<size_t>(name_end - name));
        keyed = true;
      } else {
        // No key: the name itself is the value. Reading it again from the
        // entry's start would end at this same position, so go on from here.
        if (depth > kMaxDepth) return FailAt(name, "tables nested too deeply");
        if (!ReadNameValue(name, name_end, &entry.value)) return false;
        have_value = true;
      }
    }
    if (!have_value && !ReadValue(depth, &entry.value)) return false;
    if (!keyed) entry.key = NumberSlot(static_cast<double>(counter++));
    if (entry.value.kind != Kind::kAbsent) {
      in_order = in_order && entry.key.kind == Kind::kNumber &&
                 entry.key.number == static_cast<double>(stack_.size() - base + 1);
      stack_.push_back(entry);
    }
    SkipSpace();
    if (p_ == end_) return Fail("expected ',' or '}' in table");
    char c = *p_;
    if (c == ',' || c == ';') {
      ++p_;
    } else if (c != '}') {
      return Fail("expected ',' or '}' in table");
    }
  }
}

bool Parser::IsList(const Pair* entries, size_t count) {
  // Most tables that fail the test are records keyed by names.
  if (entries[0].key.kind != Kind::kNumber) return false;
  seen_.assign(count, 0);
  for (size_t i = 0; i < count; ++i) {
    const Slot& key = entries[i].key;
    if (key.kind != Kind::kNumber) return false;
    double k = key.number;
    if (!(k >= 1 && k <= static_cast<double>(count) && k == std::trunc(k))) {
      return false;
    }
    size_t index = static_cast<size_t>(k) - 1;
    if (seen_[index]) return false;
    seen_[index] = 1;
  }
  return true;
}

void Parser::BuildTable(size_t base, bool in_order, Slot* out) {
  const size_t count = stack_.size() - base;
  if (count == 0) {
    *out = AbsentSlot();
    return;
  }
  const Pair* entries = stack_.data() + base;
  if (in_order || IsList(entries, count)) {
    Slot* items = arena_.AllocateArray<Slot>(count);
    if (in_order) {
      for (size_t i = 0; i < count; ++i) items[i] = entries[i].value;
    } else {
      for (size_t i = 0; i < count; ++i) {
        items[static_cast<size_t>(entries[i].key.number) - 1] = entries[i].value;
      }
    }
    out->kind = Kind::kList;
    out->size = static_cast<uint32_t>(count);
    out->items = items;
    stack_.resize(base);
    return;
  }
  BuildMap(base, out);
}

void Parser::BuildMap(size_t base, Slot* out) {
  Pair* begin = stack_.data() + base;
  Pair* end = stack_.data() + stack_.size();
  // Key text; entries keyed by anything but a string, number or boolean are
  // dropped.
  Pair* kept = begin;
  for (Pair* p = begin; p != end; ++p) {
    switch (p->key.kind) {
      case Kind::kString:
        break;
      case Kind::kNumber: {
        char text[kMaxPlainNumberLength];
        size_t size = FormatPlainNumber(p->key.number, text);
        p->key = CopyString(text, size);
        break;
      }
      case Kind::kBoolean:
        p->key = p->key.boolean ? StringSlot("true", 4) : StringSlot("false", 5);
        break;
      default:
        continue;
    }
    *kept++ = *p;
  }
  // Sort by key, keeping reading order among equal keys, so that the last of
  // each run of equal keys is the one that was read last.
  auto less = [](const Pair& a, const Pair& b) { return KeyLess(a, b); };
  const size_t count = static_cast<size_t>(kept - begin);
  if (count < 2) {
    // nothing to order (and begin may be null for an empty file)
  } else if (count <= 16) {
    for (Pair* p = begin + 1; p < kept; ++p) {
      Pair item = *p;
      Pair* q = p;
      for (; q != begin && less(item, q[-1]); --q) *q = q[-1];
      *q = item;
    }
  } else if (!std::is_sorted(begin, kept, less)) {
    std::stable_sort(begin, kept, less);
  }
  Pair* unique_end = begin;
  for (Pair* p = begin; p != kept;) {
    Pair* run_end = p + 1;
    while (run_end != kept && KeyEqual(*run_end, *p)) ++run_end;
    *unique_end++ = run_end[-1];
    p = run_end;
  }
  const size_t unique = static_cast<size_t>(unique_end - begin);
  Pair* pairs = arena_.AllocateArray<Pair>(unique);
  if (unique != 0) std::memcpy(pairs, begin, unique * sizeof(Pair));
  out->kind = Kind::kMap;
  out->size = static_cast<uint32_t>(unique);
  out->pairs = pairs;
  stack_.resize(base);
}

Result<Document> Parser::Run() {
  // Sizes are kept in 32 bits; a saved-variables file is nowhere near this.
  if (input_->size() > std::numeric_limits<uint32_t>::max()) {
    return Error("lua data line 1: file larger than 4 GiB");
  }
  if (input_->size() >= 3 && std::memcmp(begin_, "\xEF\xBB\xBF", 3) == 0) {
    p_ += 3;
  }
  bool ok = true;
  for (;;) {
    SkipSpace();
    if (p_ == end_) break;
    if (!Is(*p_, kNameStart)) {
      ok = Fail("expected a name");
      break;
    }
    const char* name = p_;
    p_ = ScanName(p_);
    if (std::string_view(name, static_cast<size_t>(p_ - name)) == "local") {
      SkipSpace();
      if (p_ == end_ || !Is(*p_, kNameStart)) {
        ok = Fail("expected a name");
        break;
      }
      name = p_;
      p_ = ScanName(p_);
    }
    Pair entry{};
    entry.key = StringSlot(name, static_cast<size_t>(p_ - name));
    SkipSpace();
    if (p_ == end_ || *p_ != '=') {
      ok = Fail("expected '='");
      break;
    }
    ++p_;
    if (!ReadValue(0, &entry.value)) {
      ok = false;
      break;
    }
    stack_.push_back(entry);
    SkipSpace();
    if (p_ != end_ && *p_ == ';') ++p_;
  }
  if (!ok) {
    const char* at = std::min(error_at_, end_);
    int64_t line = 1 + std::count(begin_, at, '\n');
    return Error(fmt::format("lua data line {}: {}", line, error_));
  }
  Slot* root = arena_.AllocateArray<Slot>(1);
  BuildMap(0, root);
  // The scratch buffers are no longer needed; the document keeps only the
  // input and the arena.
  return Document(std::move(input_), std::move(arena_), root);
}

Result<Document> ParseFile(std::string input) {
  Parser parser(std::make_unique<std::string>(std::move(input)));
  return parser.Run();
}

}  // namespace kv::luav

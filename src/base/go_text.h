// Go-style text helpers: %q quoting, %v of a float, UTF-8 decoding.
// Pure functions, safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// A text in double quotes with Go's backslash escapes (strconv.Quote):
// \a \b \f \n \r \t \v \\ \", \xNN for control bytes and invalid UTF-8,
// \uNNNN and \UNNNNNNNN for other characters that are not printable.
std::string quote(std::string_view text);

// A single character in single quotes (strconv.QuoteRune).
std::string quote_rune(char32_t rune);

// A float as Go's %v prints it: shortest digits, exponent form below 1e-4 and
// from 1e6 on ("1e+06"), "NaN", "+Inf", "-Inf".
std::string format_float_v(double value);

// Decodes one UTF-8 sequence at the start of `text`. Returns the rune and
// sets `width` to the bytes it used; invalid or truncated sequences give
// U+FFFD with width 1 (width 0 only for empty input).
char32_t decode_rune(std::string_view text, size_t& width);

// Appends the UTF-8 encoding of `rune` (U+FFFD for surrogates and values
// beyond U+10FFFF).
void append_rune(std::string& out, char32_t rune);

// Whether Go's unicode.IsPrint would hold for `rune`: letters, marks,
// numbers, punctuation, symbols and the ASCII space.
bool is_print(char32_t rune);

// `text` with A-Z turned into a-z; other bytes unchanged.
std::string ascii_lower(std::string_view text);

}  // namespace kv

/*
 * Lower-cases one code point by encoding it as UTF-16, mapping it with the invariant locale, and
 * decoding the result.
 */
#include <windows.h>

#include "base/rune_case.h"

namespace kv {

char32_t LowerRune(char32_t rune) {
  // Values past U+10FFFF and lone surrogates have no UTF-16 form and come back unchanged.
  if (rune > 0x10FFFF || (rune >= 0xD800 && rune <= 0xDFFF)) return rune;
  // The code point as UTF-16: one unit, or a surrogate pair.
  wchar_t in[2];
  int units = 1;
  if (rune < 0x10000) {
    in[0] = static_cast<wchar_t>(rune);
  } else {
    // U+10400 becomes the pair 0xD801 0xDC00.
    in[0] = static_cast<wchar_t>(0xD800 + ((rune - 0x10000) >> 10));
    in[1] = static_cast<wchar_t>(0xDC00 + ((rune - 0x10000) & 0x3FF));
    units = 2;
  }
  wchar_t out[2];
  // A result whose length differs from the input is not used, and the input comes back unchanged.
  if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, in, units, out, 2, nullptr, nullptr, 0) != units) {
    return rune;
  }
  if (units == 1) return out[0];
  return 0x10000 + ((static_cast<char32_t>(out[0]) - 0xD800) << 10) + (static_cast<char32_t>(out[1]) - 0xDC00);
}

}  // namespace kv

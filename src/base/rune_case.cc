/*
 * Lower-cases one code point with the C.UTF-8 locale's tables, or changes only ASCII letters when
 * that locale cannot be created.
 */
#include "base/rune_case.h"

#include <locale.h>
#include <wctype.h>

#include <cctype>

namespace kv {

char32_t LowerRune(char32_t rune) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (utf8 != static_cast<locale_t>(0)) return static_cast<char32_t>(towlower_l(static_cast<wint_t>(rune), utf8));
  if (rune < 128) return static_cast<char32_t>(std::tolower(static_cast<int>(rune)));
  return rune;
}

}  // namespace kv

// Lower-casing one Unicode code point the way the system's Unicode tables
// do, for names players type (realms, characters). One file per system:
// the C.UTF-8 locale on Linux, the invariant locale on Windows. Safe from
// any thread.
#pragma once

namespace kv {

// The lower-case form of `rune`; `rune` itself when it has none. Without
// the system's tables only ASCII letters change.
char32_t LowerRune(char32_t rune);

}  // namespace kv

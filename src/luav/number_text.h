// Number text: the shortest decimal digits of a float, laid out as the reader
// writes map keys and as the writer writes numbers. Pure functions, safe from
// any thread.
#pragma once

#include <cstddef>
#include <string>

namespace kv::luav {

// Room enough for any finite double in plain notation (5e-324 needs 327
// characters, 1.8e308 needs 309).
constexpr size_t kMaxPlainNumberLength = 400;

// Writes `value` (finite) in plain decimal notation with the fewest digits
// that read back to the same number, never with an exponent: 3, 1.5, -0,
// 1000000000000000000000 for 1e21, 0.0000001 for 1e-7. Returns the length;
// `out` must hold kMaxPlainNumberLength bytes.
size_t FormatPlainNumber(double value, char* out);

// Appends `value` (finite) as Lua number text: whole numbers below 10^15 in
// magnitude as integer digits (-0 as 0); otherwise the shortest digits, in
// plain form for decimal exponents -4 to 5 and in exponent form beyond
// (1.2345675e+06, 1e-05, 1e+15).
void AppendLuaNumber(double value, std::string& out);

}  // namespace kv::luav

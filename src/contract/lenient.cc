/*
 * These decoders let a snapshot take numbers and texts in more than one JSON shape. For an int
 * field, fractions are rounded, values outside the range are clamped, and only non-numbers fail.
 * For a text field, numbers become plain decimal text and any other shape becomes the empty text.
 * For both, null returns before `out` is touched, so the field keeps its earlier value.
 */
#include "contract/lenient.h"

#include <cmath>
#include <limits>

#include "luav/number_text.h"

namespace kv::json {

Status Codec<contract::LenientInt>::Decode(const Json& in, contract::LenientInt& out,
                                           const Path& path) {
  if (in.is_null()) return Ok();
  if (in.is_number_unsigned()) {
    const uint64_t v = in.get<uint64_t>();
    constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    // An unsigned value above the int64 maximum, such as 18446744073709551615, is clamped to that
    // maximum instead of wrapping to a negative number.
    out.value = v > kMax ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(v);
    return Ok();
  }
  if (in.is_number_integer()) {
    out.value = in.get<int64_t>();
    return Ok();
  }
  if (!in.is_number()) return TypeError(in, "int64", path);
  // For example, 2.5 becomes 3 and -2.5 becomes -3, while 2.4999 becomes 2.
  const double rounded = std::round(in.get<double>());  // halves away from zero
  // 2^63 is the first double past the int64 range; -2^63 is still inside.
  constexpr double kLimit = 9223372036854775808.0;
  if (std::isnan(rounded)) {
    out.value = 0;
  } else if (rounded >= kLimit) {
    out.value = std::numeric_limits<int64_t>::max();
  } else if (rounded < -kLimit) {
    out.value = std::numeric_limits<int64_t>::min();
  } else {
    // Inside the limits the cast is exact, because `rounded` is already a whole number.
    out.value = static_cast<int64_t>(rounded);
  }
  return Ok();
}

Status Codec<contract::LenientText>::Decode(const Json& in, contract::LenientText& out,
                                            const Path&) {
  if (in.is_null()) return Ok();
  if (in.is_string()) {
    out.value = in.get<std::string>();
  } else if (in.is_number_unsigned()) {
    // The unsigned branch is checked first so that values above the int64 maximum keep all their
    // digits.
    out.value = std::to_string(in.get<uint64_t>());
  } else if (in.is_number_integer()) {
    out.value = std::to_string(in.get<int64_t>());
  } else if (in.is_number_float() && std::isfinite(in.get<double>())) {
    char buffer[luav::kMaxPlainNumberLength];
    // Non-finite floats are excluded by the check above, so the formatter only sees finite values,
    // such as 2.5e-7 which becomes "0.00000025".
    const size_t length = luav::FormatPlainNumber(in.get<double>(), buffer);
    out.value.assign(buffer, length);
  } else {
    // Booleans, arrays, objects and non-finite numbers all clear the text rather than failing the
    // decode.
    out.value.clear();
  }
  return Ok();
}

}  // namespace kv::json

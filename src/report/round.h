// Rounding for the report's figures: half away from zero, to a number of
// decimals or to a whole number that fits an int. Used inside the report
// module; pure functions, safe from any thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace kv::report {

// `value` rounded half away from zero to `decimals` decimals (0.125 to 2
// decimals is 0.13).
inline double RoundTo(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

// `value` rounded half away from zero to a whole number, held within the
// range of T (figures from a damaged file may be absurd).
template <class T>
T RoundToWhole(double value) {
  const double rounded = std::round(value);
  if (std::isnan(rounded)) return 0;
  if (rounded <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (rounded >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(rounded);
}

}  // namespace kv::report

/*
 * Formats finite doubles from std::to_chars's shortest scientific text: ShortestDigits splits it
 * into sign, digit string and decimal exponent, PlainFromDigits lays those out without an
 * exponent, and the two public formatters choose between integer, plain and exponent layouts.
 */
#include "luav/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kv::luav {

namespace {

// A finite double's shortest round-trip digits d1 d2 ... dn, meaning
// d1.d2...dn × 10^exponent.
struct Digits {
  bool negative = false;
  char digits[24];
  int count = 0;
  int exponent = 0;
};

Digits ShortestDigits(double value) {
  char buf[64];
  auto result = std::to_chars(buf, buf + sizeof(buf), value,
                              std::chars_format::scientific);
  Digits d;
  const char* p = buf;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  // Copies digits and drops the decimal point, so "1.5e-07" gives digits 15, count 2, and then
  // exponent -7.
  for (; p < result.ptr && *p != 'e'; ++p) {
    if (*p != '.') d.digits[d.count++] = *p;
  }
  // p is at 'e'; the exponent has a sign and at least two digits.
  ++p;
  bool negative_exponent = *p == '-';
  ++p;
  int exponent = 0;
  for (; p < result.ptr; ++p) exponent = exponent * 10 + (*p - '0');
  d.exponent = negative_exponent ? -exponent : exponent;
  return d;
}

// Lays out digits in plain notation. Returns the length.
size_t PlainFromDigits(const Digits& d, char* out) {
  char* p = out;
  if (d.negative) *p++ = '-';
  if (d.exponent < 0) {
    *p++ = '0';
    *p++ = '.';
    // Exponent -3 with digits 15 puts two zeros after "0.", giving 0.0015.
    for (int i = 0; i < -d.exponent - 1; ++i) *p++ = '0';
    std::memcpy(p, d.digits, d.count);
    p += d.count;
    return p - out;
  }
  // Digits 15 with exponent 3 fill four integer places as "1500" with no fraction; digits 12345
  // with exponent 1 give "12" then ".345".
  int integer_digits = d.exponent + 1;
  for (int i = 0; i < integer_digits; ++i) {
    *p++ = i < d.count ? d.digits[i] : '0';
  }
  if (d.count > integer_digits) {
    *p++ = '.';
    std::memcpy(p, d.digits + integer_digits, d.count - integer_digits);
    p += d.count - integer_digits;
  }
  return p - out;
}

// Whole numbers up to 2^53 are exactly their integer digits.
constexpr double kExactIntegerLimit = 9007199254740992.0;

}  // namespace

size_t FormatPlainNumber(double value, char* out) {
  // Whole values up to 2^53 go through int64, which is exact in that range; larger whole values
  // take the shortest digits padded with zeros, so 2^60 prints as 1152921504606847000.
  if (value == std::trunc(value) && std::fabs(value) <= kExactIntegerLimit) {
    // The int64 path would print -0 as "0", so zero is handled here to keep its sign.
    if (value == 0) {
      if (std::signbit(value)) {
        out[0] = '-';
        out[1] = '0';
        return 2;
      }
      out[0] = '0';
      return 1;
    }
    auto result = std::to_chars(out, out + kMaxPlainNumberLength,
                                static_cast<int64_t>(value));
    return result.ptr - out;
  }
  return PlainFromDigits(ShortestDigits(value), out);
}

void AppendLuaNumber(double value, std::string& out) {
  char buf[kMaxPlainNumberLength];
  // Below 1e15 the int64 cast is exact, and -0 casts to 0, so it prints "0".
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    auto result = std::to_chars(buf, buf + sizeof(buf),
                                static_cast<int64_t>(value));
    out.append(buf, result.ptr);
    return;
  }
  Digits d = ShortestDigits(value);
  // 123456.5 has exponent 5 and stays plain; 1234567.5 has exponent 6 and takes exponent form.
  if (d.exponent >= -4 && d.exponent <= 5) {
    out.append(buf, PlainFromDigits(d, buf));
    return;
  }
  if (d.negative) out.push_back('-');
  out.push_back(d.digits[0]);
  if (d.count > 1) {
    out.push_back('.');
    out.append(d.digits + 1, d.count - 1);
  }
  out.push_back('e');
  out.push_back(d.exponent < 0 ? '-' : '+');
  int magnitude = d.exponent < 0 ? -d.exponent : d.exponent;
  // Exponents are padded to two digits, as in 1e-05; three-digit ones such as 300 are left as they
  // are.
  if (magnitude < 10) out.push_back('0');
  auto result = std::to_chars(buf, buf + sizeof(buf), magnitude);
  out.append(buf, result.ptr);
}

}  // namespace kv::luav

#include "lucidra/fixed_point.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace lucidra {

namespace {

// a * 10^4 rounded to an integer (an exact half to even), for 0 <= a < 1e14.
uint64_t fixed4Units(double a) {
  // The usual score: the product rounds to a whole number below 2^52. It is then the exact
  // product rounded, which lies within a quarter of it (half a unit in the last place).
  if (const double t = a * 10000.0; t < 4503599627370496.0) {
    const auto whole = static_cast<int64_t>(t);
    if (static_cast<double>(whole) == t) return static_cast<uint64_t>(whole);
  }
  // a = m * 2^-shift exactly, m below 2^53; a below 2^47 makes shift at least 6. Then
  // a * 10^4 = m * 10^4 / 2^shift, whose integer part and remainder are exact in 128 bits.
  int exp = 0;
  const double frac = std::frexp(a, &exp);
  const auto m = static_cast<uint64_t>(std::ldexp(frac, 53));
  const int shift = 53 - exp;
  uint64_t q = 0;  // a * 10^4, rounded
  if (m != 0 && shift <= 67) {  // beyond that m * 10^4 < 2^67 is under half a unit: q is 0
    const unsigned __int128 p = static_cast<unsigned __int128>(m) * 10000u;
    q = static_cast<uint64_t>(p >> shift);
    const unsigned __int128 rem = p - (static_cast<unsigned __int128>(q) << shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rem > half || (rem == half && (q & 1))) ++q;
  }
  return q;
}

}  // namespace

size_t formatFixed4(double x, char* out) {
  const double a = std::fabs(x);
  if (!(a < 1e14)) {  // large or not finite: the library's general path
    auto res = std::to_chars(out, out + kFixed4Room, x, std::chars_format::fixed, 4);
    return static_cast<size_t>(res.ptr - out);
  }
  const uint64_t q = fixed4Units(a);
  char* o = out;
  if (std::signbit(x)) *o++ = '-';
  char digits[24];
  int nd = 0;
  uint64_t whole = q / 10000;
  do {
    digits[nd++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  while (nd > 0) *o++ = digits[--nd];
  *o++ = '.';
  const auto part = static_cast<unsigned>(q % 10000);
  *o++ = static_cast<char>('0' + part / 1000);
  *o++ = static_cast<char>('0' + part / 100 % 10);
  *o++ = static_cast<char>('0' + part / 10 % 10);
  *o++ = static_cast<char>('0' + part % 10);
  return static_cast<size_t>(o - out);
}

bool roundTripFixed4(double x, double& out) {
  const double a = std::fabs(x);
  if (!(a < 1e10)) return false;
  // formatFixed4 writes the units q with the sign of x; at most ten digits before the point
  // keep the text within what parseFixed4 reads, which returns q / 10^4 with that sign.
  const double v = static_cast<double>(fixed4Units(a)) / 10000.0;
  out = std::signbit(x) ? -v : v;
  return true;
}

bool parseFixed4(std::string_view text, double& x) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) i = 1;
  uint64_t q = 0;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    q = q * 10 + static_cast<uint64_t>(text[i++] - '0');
    ++digits;
  }
  if (digits == 0 || i + 5 != text.size() || text[i] != '.') return false;
  for (++i; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    q = q * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  if (digits + 4 > 15) return false;
  // q is below 10^15 < 2^53 and so is 10^4: the division is exact up to one correct
  // rounding, the nearest double to the decimal value.
  const double v = static_cast<double>(q) / 10000.0;
  x = negative ? -v : v;
  return true;
}

}  // namespace lucidra

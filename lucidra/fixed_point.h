// Scores as text: fixed notation with four decimals, written and read back without the
// library's general float conversions.
#pragma once

#include <cstddef>
#include <string_view>

namespace lucidra {

// Room formatFixed4 needs: the largest finite double in fixed notation with four decimals.
inline constexpr size_t kFixed4Room = 400;
// x in fixed notation with four decimals, correctly rounded (an exact half to even), "." as
// the point whatever the locale: what std::to_chars(fixed, 4) writes. Returns the length.
size_t formatFixed4(double x, char* out);
// Reads the text when it has the form formatFixed4 writes for moderate values ("-" or not,
// at most fifteen digits in all, "." and exactly four of them after it): the nearest double,
// as std::from_chars reads it. False for every other text (then x is unchanged).
bool parseFixed4(std::string_view text, double& x);
// What parseFixed4 reads back from formatFixed4(x), computed without the text, for moderate
// values (|x| below 1e10). False for every other x (then out is unchanged).
bool roundTripFixed4(double x, double& out);

}  // namespace lucidra

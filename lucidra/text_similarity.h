// How much of one text another covers, by ASCII word tokens.
#pragma once

#include <string_view>

namespace lucidra {

// 1 minus the share of b's token characters that are not among a's tokens. Asymmetric: it
// says how much of b is covered by a. NaN when b has no token, so such a b compares as
// never similar.
double textSimilarity(std::string_view a, std::string_view b);

}  // namespace lucidra

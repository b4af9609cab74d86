// Conditional cleaning reuses the measures of kept inner candidates when an enclosing
// candidate's walk reaches them (the outcome is the same as walking them again).
#pragma once

namespace lucidra::detail {

// On by default; the tests switch it off to compare against plain walks.
extern bool reuseKeptCandidateMeasures;

}  // namespace lucidra::detail

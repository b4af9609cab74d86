/*
 * Runs a table of string classifiers as parameterised cases. Each case carries the function, its
 * printed name, a text and the expected answer. Separate suites group the byline, positive,
 * negative, unlikely and maybe-candidate classifiers. NormalizeSpaces is tested on its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "lucidra/patterns/patterns.h"

namespace lucidra::patterns {
namespace {

struct ClassifierCase {
  // A plain function pointer, so any bool(std::string_view) classifier fits the same table.
  bool (*classify)(std::string_view);
  const char* name;
  std::string text;
  bool expected;
};

// Used by the failure message in Answers so a failing case shows as name("text").
std::ostream& operator<<(std::ostream& os, const ClassifierCase& c) {
  return os << c.name << "(\"" << c.text << "\")";
}

class ClassifierTest : public ::testing::TestWithParam<ClassifierCase> {};

TEST_P(ClassifierTest, Answers) {
  const ClassifierCase& c = GetParam();
  EXPECT_EQ(c.classify(c.text), c.expected) << c;
}

// #fn stringises the function name so each case reports which classifier it called.
#define CASE(fn, text, expected) ClassifierCase{fn, #fn, text, expected}

INSTANTIATE_TEST_SUITE_P(
    Byline, ClassifierTest,
    ::testing::Values(CASE(IsByline, "p-AUTHOR", true), CASE(IsByline, "postAuthorName", true),
                      CASE(IsByline, "by-line", false), CASE(IsByline, "WrittenBy", true),
                      CASE(IsByline, "", false), CASE(IsByline, "autho", false),
                      // a failed partial match must not hide a word that overlaps it
                      CASE(IsByline, "datdateline", true), CASE(IsByline, "authauthor", true)));

INSTANTIATE_TEST_SUITE_P(
    Positive, ClassifierTest,
    ::testing::Values(CASE(IsPositiveClass, "postcontent", true),
                      CASE(IsPositiveClass, "H-Entry", true), CASE(IsPositiveClass, "pos", false),
                      CASE(IsPositiveClass, "navigation", false),
                      CASE(IsPositiveClass, "x\xc3\xa9text", true)));

// "hidden", "d-none" and "hid" count only as whole tokens bounded by an ASCII space or an end of
// the text. Tab and newline do not bound them. The other words count wherever they appear,
// case-insensitively.
INSTANTIATE_TEST_SUITE_P(
    Negative, ClassifierTest,
    ::testing::Values(
        // hidden tokens
        CASE(IsNegativeClass, "hidden", true), CASE(IsNegativeClass, "is hidden", true),
        CASE(IsNegativeClass, "D-NONE x", true), CASE(IsNegativeClass, "x d-none y", true),
        CASE(IsNegativeClass, "HID", true), CASE(IsNegativeClass, "a hid", true),
        CASE(IsNegativeClass, "is-hidden", false), CASE(IsNegativeClass, "hiddenx", false),
        CASE(IsNegativeClass, "hidden\n", false), CASE(IsNegativeClass, "\nhidden", false),
        CASE(IsNegativeClass, "a\thidden", false), CASE(IsNegativeClass, "hidden\t", false),
        CASE(IsNegativeClass, "xhid hid", false), CASE(IsNegativeClass, "hidde", false),
        CASE(IsNegativeClass, "  hid", true),  // leading side: the space just before
        CASE(IsNegativeClass, "hidx hid", true),  // only the "x" was used up
        CASE(IsNegativeClass, "hid\thid", false),  // the tab was used up: no leading side
        CASE(IsNegativeClass, "a\nhid", false), CASE(IsNegativeClass, "hid\nx hid", true),
        // contained words
        CASE(IsNegativeClass, "sidebar-left", true), CASE(IsNegativeClass, "SHARE", true),
        CASE(IsNegativeClass, "top-ad-slot", true), CASE(IsNegativeClass, "commentary", true),
        CASE(IsNegativeClass, "\xc5\xbfhare", false),  // long s is not folded
        CASE(IsNegativeClass, "article", false), CASE(IsNegativeClass, "", false)));

INSTANTIATE_TEST_SUITE_P(
    Unlikely, ClassifierTest,
    ::testing::Values(CASE(IsUnlikelyCandidates, "header-menu", true),
                      CASE(IsUnlikelyCandidates, "-AD-", true),
                      CASE(IsUnlikelyCandidates, "heading", false),
                      CASE(IsUnlikelyCandidates, "yom-remote", true),
                      CASE(IsUnlikelyCandidates, "ai2html-box", true),
                      CASE(IsUnlikelyCandidates, "story", false)));

INSTANTIATE_TEST_SUITE_P(
    MaybeCandidate, ClassifierTest,
    ::testing::Values(CASE(MaybeItsACandidate, "brand", true),
                      CASE(MaybeItsACandidate, "MathJax_Display", true),
                      CASE(MaybeItsACandidate, "sidebar", false)));

#undef CASE

// Only runs of two or more of space, tab, newline, form feed and carriage return become one space.
// A lone tab or newline is kept. Vertical tab and non-ASCII spaces are never touched.
TEST(NormalizeSpaces, CollapsesRunsOnly) {
  struct {
    std::string in, out;
  } cases[] = {
      {"a \t b", "a b"},
      {"a\tb", "a\tb"},
      {"a\nb", "a\nb"},
      {"a\xc2\xa0\xc2\xa0" "b", "a\xc2\xa0\xc2\xa0" "b"},
      {"a\v\vb", "a\v\vb"},
      {"  a  ", " a "},
      {"\r\n", " "},
      {"", ""},
      {"a \f\r\n\tb c", "a b c"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeSpaces(c.in), c.out) << '"' << c.in << '"';
}

}  // namespace
}  // namespace lucidra::patterns

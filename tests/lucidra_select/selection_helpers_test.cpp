#include "lucidra/selection_helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "fixture.h"

namespace lucidra::testing {
namespace {

// The class list as the sibling and class-carrying rules compare it: trimmed, every run of
// white space one space, Unicode white space included (plain ASCII lists take a shortcut
// that must agree with the general path).
TEST(SelectionHelpers, ClassNameCollapsesWhiteSpace) {
  struct Case {
    std::string value, expected;
  } cases[] = {
      {"", ""},
      {"a", "a"},
      {"  a  b\t\tc\n", "a b c"},
      {"a\x0B\x0C\rb", "a b"},                         // vertical tab, form feed, CR
      {"\xC2\xA0" "a\xC2\xA0\xC2\xA0" "b\xC2\x85", "a b"},  // no-break space and NEL are white space
      {"caf\xC3\xA9  bar", "caf\xC3\xA9 bar"},
      {"a\xE2\x80\x8B" "b", "a\xE2\x80\x8B" "b"},            // zero-width space is not
      {"top-nav a b-c", "top-nav a b-c"},                 // already collapsed: as it is
      {" a", "a"}, {"a ", "a"}, {"a  b", "a b"}, {"a \tb", "a b"}, {"a\x01 b", "a\x01 b"},
  };
  for (const auto& c : cases) {
    Page page("<div id=x></div>");
    Node* div = page.byId("x");
    div->setAttr("class", c.value);
    EXPECT_EQ(sel::className(div), c.expected) << c.value;
    EXPECT_EQ(sel::matchString(div), c.expected + " x") << c.value;
  }
}

}  // namespace
}  // namespace lucidra::testing

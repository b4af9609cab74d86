// Hostile pages supplied in the configuration: extreme nesting, attributes, text, markup
// that never ends, broken characters, and a page that needs every extraction pass. Each
// ends with an article or with the expected line, on time, in bounded memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "outcome.h"
#include "program_run.h"

namespace {

using qae_test::clean;
using qae_test::expectOutcome;
using qae_test::failsWith;
using qae_test::htmlConfig;
using qae_test::runProgram;

const std::string kURL = "https://news.example/story";

// Enough prose for an article, so that what surrounds it decides the outcome.
const std::string kProse =
    "<p>The old harbour of the town was rebuilt this spring, and the fishing boats have come back to the quay "
    "where they used to moor before the storm, which pleases everyone who lives along the water.</p>"
    "<p>Engineers spent the winter on the new breakwater, placing thousands of stones by hand, and the result, "
    "as the harbour master said on Tuesday, is a wall that should stand for another hundred years at least.</p>"
    "<p>Visitors can walk along the top of the breakwater in the evenings, and a small cafe has opened at its "
    "far end, serving coffee, cake and, of course, the fish that the boats bring in every morning.</p>";

// Sizes shrink to a quarter under the sanitizers, which cost several times the time and
// memory; the case names give the release sizes.
size_t scaled(size_t n) {
  static const bool sanitized = qae_test::sanitizedBuild();
  return sanitized ? n / 4 : n;
}

std::string repeat(const std::string& s, size_t n) {
  std::string o;
  o.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) o += s;
  return o;
}

std::string page(const std::string& body) { return "<html><head><title>Harbour</title></head><body>" + body; }

struct PageCase {
  std::string name;
  std::string html;
  qae_test::Expected expected;
  std::string mustContain;  // in the article, when the run succeeds
};

void runCases(const std::vector<PageCase>& cases, const std::vector<std::string>& flags = {}) {
  for (const auto& c : cases) {
    auto args = flags;
    args.push_back(kURL);
    auto r = runProgram(args, htmlConfig(c.html));
    expectOutcome(c.name, r, c.expected);
    if (!c.mustContain.empty()) {
      EXPECT_NE(r.out.find(c.mustContain), std::string::npos) << c.name;
    }
  }
}

TEST(HostilePages, DeepNesting) {
  size_t n = scaled(1000000);
  std::string distinctBolds;  // distinct attributes keep formatting elements from being merged
  for (size_t i = 0; i < scaled(100000); ++i) distinctBolds += "<b id=b" + std::to_string(i) + ">";
  runCases({
      {"1 000 000 nested div", page(repeat("<div>", n) + kProse), clean(), "breakwater"},
      {"900 000 nested div, closed", page(repeat("<div>", n / 10 * 9) + kProse + repeat("</div>", n / 10 * 9)), clean(),
       "breakwater"},
      {"nested inline b/i/u/em/span", page("<p>" + repeat("<b><i><u><em><span>", n / 5) + "</p>" + kProse), clean(),
       "breakwater"},
      {"100 000 open b with distinct ids", page(distinctBolds + kProse), clean(), "breakwater"},
      {"100 000 nested tables", page(repeat("<table><tr><td>", n / 10) + kProse), clean(), "breakwater"},
  });
  // The plain-text renderer walks the same depth.
  runCases({{"1 000 000 nested div, plain text", page(repeat("<div>", n) + kProse), clean(), "breakwater"}}, {"-t"});
}

// A selectedcontent element copies the selected option each time that option closes:
// many selected options, and options nested deep inside one select, stay linear.
TEST(HostilePages, SelectsWithSelectedcontent) {
  const std::string open = "<select><button><selectedcontent></selectedcontent></button>";
  const size_t n = scaled(100000);
  runCases({
      {"100 000 selected options", page(open + repeat("<option selected>choice <b>bold</b> ", n) + "</select>" + kProse),
       clean(), "breakwater"},
      {"100 000 options nested through div", page(open + repeat("<option><div>x", n) + "</select>" + kProse), clean(),
       "breakwater"},
      {"20 000 selects", page(repeat(open + "<option>o</option></select>", n / 5) + kProse), clean(), "breakwater"},
  });
}

TEST(HostilePages, EnormousAttributes) {
  std::string many = "<div";
  for (size_t i = 0; i < scaled(200000); ++i) many += " a" + std::to_string(i) + "=v";
  std::string dupes = "<div" + repeat(" class=x", scaled(300000));
  std::string huge(scaled(9 * 1024 * 1024), 'x');
  runCases({
      {"200 000 distinct attributes", page(many + ">" + kProse + "</div>"), clean(), "breakwater"},
      {"300 000 repeated attributes", page(dupes + ">" + kProse + "</div>"), clean(), "breakwater"},
      {"9 MiB attribute value", page("<div title=\"" + huge + "\">" + kProse + "</div>"), clean(), "breakwater"},
      {"9 MiB link in the article", page("<article>" + kProse + "<p><a href=\"/" + huge + "\">more</a></p></article>"),
       clean(), "breakwater"},
  });
}

TEST(HostilePages, TenMebibytesOfOneTextNode) {
  // The whole page is exactly the largest accepted size.
  std::string head = page("<article><p>");
  size_t total = scaled(10485760);
  std::string words = repeat("harbour stones, ", total / 16 + 1);
  std::string html = head + words.substr(0, total - head.size());
  ASSERT_EQ(html.size(), total);
  std::string oneWord = head + std::string(total - head.size(), 'w');
  runCases({
      {"10 MiB text node of words", html, clean(), "harbour stones"},
      {"10 MiB text node of one word", oneWord, clean(), "www"},
  });
  runCases({{"10 MiB text node, plain text", html, clean(), "harbour stones"}}, {"-t"});
}

TEST(HostilePages, MarkupThatNeverEnds) {
  size_t n = scaled(5 * 1024 * 1024);
  runCases({
      {"unterminated comment after the article", page(kProse + "<!--" + repeat("x--!> -", n / 7)), clean(),
       "breakwater"},
      {"unterminated comment before the article", page("<!--" + kProse + repeat("x- -", n / 4)),
       failsWith("rendering article: the Node field is nil"), ""},
      {"unterminated script", page(kProse + "<script>" + repeat("if (a<b) s='<!--<script>';", n / 26)), clean(),
       "breakwater"},
      {"unterminated escaped script", page(kProse + "<script><!--<script>" + repeat("x</scrip -->", n / 12)), clean(),
       "breakwater"},
      {"unterminated title and style", page(kProse + "<style>" + repeat("a{b:c}", n / 12) + "<title>" +
                                            repeat("&amp;x", n / 12)),
       clean(), "breakwater"},
      {"unterminated tag", page(kProse + "<div class=\"" + repeat("y", n)), clean(), "breakwater"},
  });
}

TEST(HostilePages, NulBytesAndBrokenCharacters) {
  std::string nul(1, '\0');
  std::string nuls = "<di" + nul + "v cl" + nul + "ass=\"a" + nul + "\">" + nul + "text" + nul + "</div><!--" + nul +
                     "-->" + "<scr" + nul + "ipt>" + nul + "</script>";
  std::string surrogateRefs = "<p title=\"&#xD800;&#55296;\">&#xD800;&#xDC00;&#xDFFF;&#xD83D;&#x110000;&#0;</p>";
  runCases({
      {"NUL bytes in markup and text", page(repeat(nuls, scaled(20000)) + kProse), clean(), "breakwater"},
      {"1 MiB of NUL bytes", page(std::string(scaled(1 << 20), '\0') + kProse), clean(), "breakwater"},
      {"surrogate character references", page(repeat(surrogateRefs, scaled(20000)) + kProse), clean(), "breakwater"},
  });
}

TEST(HostilePages, EveryExtractionPass) {
  // Link lists in a sidebar: the first pass strips them as unlikely, the second and third
  // clean them away for their link density, and only the fourth keeps them.
  std::string body = "<div class=\"sidebar\">";
  for (size_t i = 0; i < scaled(40000); ++i)
    body += "<div class=\"sidebar-item\"><a href=\"/t/" + std::to_string(i) + "\">topic " + std::to_string(i) +
            "</a></div>";
  body += "</div>";
  runCases({{"four passes over 80 000 elements", page(body), clean(), "topic 1"}});
}

}  // namespace

namespace {

// A caller that limits the process's address space gets, when a page needs more than that,
// the one-line failure and no output, not an abort.
TEST(HostilePages, MemoryLimitOfTheCaller) {
  if (qae_test::sanitizedBuild()) GTEST_SKIP() << "the sanitizers reserve terabytes of address space";
  // Start-up maps about 40 MiB (the program's 35 MB file among it); the document of a page
  // of 300 000 small blocks needs about 95 MiB more (the whole run fits in 135 MiB).
  setenv("QAE_TEST_AS_LIMIT", std::to_string(size_t{100} << 20).c_str(), 1);
  auto r = runProgram({kURL}, htmlConfig(page(repeat("<div><p>harbour stones</p></div>", 300000))));
  unsetenv("QAE_TEST_AS_LIMIT");
  expectOutcome("300 000 blocks under a 100 MiB address-space limit", r, failsWith("out of memory"));
}

}  // namespace

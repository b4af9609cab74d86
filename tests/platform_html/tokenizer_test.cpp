/*
 * Checks the HTML tokenizer by turning each input's tokens into one flat string and comparing it
 * with an expected string. describe renders a single token, tokenize drives a Tokenizer until end
 * of file and switches its text state after certain start tags, and runCases applies that to
 * tables of named cases. Most tests are such tables. A few call next by hand to check that a
 * setting changed between calls takes effect, that end of file repeats, and that a tag with very
 * many attributes drops its duplicates.
 */
#include "platform/html/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::html {
namespace {

// Renders one token in the compact form every expected string uses. Characters appear in double
// quotes and comments as <!--...-->. A doctype appears as !DOCTYPE(name|public|system), with
// "|quirks" added when forceQuirks is set. Tags appear with every attribute value double-quoted.
// Quotes inside data are not escaped, so expected strings are read by position.
std::string describe(const Token& t) {
  switch (t.type) {
    case TokenType::Character: return "\"" + std::string(t.data) + "\"";
    case TokenType::Comment: return "<!--" + std::string(t.data) + "-->";
    case TokenType::EndOfFile: return "EOF";
    case TokenType::Doctype: {
      // The Missing flags decide, not the string contents: an absent part prints "-", while a part
      // that is present but has no characters prints nothing between the bars.
      std::string s = "!DOCTYPE(" + (t.nameMissing ? std::string("-") : std::string(t.name));
      s += "|" + (t.publicIdMissing ? std::string("-") : std::string(t.publicId));
      s += "|" + (t.systemIdMissing ? std::string("-") : std::string(t.systemId));
      return s + (t.forceQuirks ? "|quirks)" : ")");
    }
    case TokenType::StartTag:
    case TokenType::EndTag: {
      std::string s = t.type == TokenType::StartTag ? "<" : "</";
      s += t.name;
      // Attributes print in the order the token holds them, so expected strings also fix that
      // order and show which duplicate survived; for example "<a x=1 X=2 y x>" keeps x="1".
      for (const auto& a : t.attrs) s += " " + std::string(a.name) + "=\"" + std::string(a.value) + "\"";
      return s + (t.selfClosing ? "/>" : ">");
    }
  }
  // Reached only when type holds a value outside the listed enumerators; "?" makes such a token
  // show up in a failure message.
  return "?";
}

// Tokenizes the whole input, switching text states after start tags the way the tree
// builder does, and returns the tokens joined with '|' (the final EOF left out).
std::string tokenize(std::string_view input, bool cdata = false, InputText kind = InputText::Unchecked) {
  Tokenizer tok(input, kind);
  // Set before the first next so that "<![CDATA[" is judged with this flag from the start; with
  // false it becomes a bogus comment.
  tok.setCdataAllowed(cdata);
  // One Token is reused; each next call fills it in place.
  Token t;
  std::string out;
  // The guard stops after 100000 tokens, so a tokenizer that never reaches end of file makes the
  // comparison fail instead of hanging the test.
  for (int guard = 0; guard < 100000; ++guard) {
    tok.next(t);
    // End of file is not printed, so input with no tokens yields an empty string.
    if (t.type == TokenType::EndOfFile) break;
    if (!out.empty()) out += "|";
    out += describe(t);
    // The state is switched after the start tag is emitted and before the next call, which is the
    // only point at which the following text can still be read in the new state.
    if (t.type != TokenType::StartTag) continue;
    if (t.name == "title" || t.name == "textarea") tok.setState(Tokenizer::State::RCDATA);
    if (t.name == "style" || t.name == "xmp" || t.name == "iframe" || t.name == "noembed" ||
        t.name == "noframes" || t.name == "noscript")
      tok.setState(Tokenizer::State::RAWTEXT);
    if (t.name == "script") tok.setState(Tokenizer::State::ScriptData);
    // Nothing here switches back from PLAINTEXT, so a later "</plaintext>" stays text.
    if (t.name == "plaintext") tok.setState(Tokenizer::State::PLAINTEXT);
  }
  return out;
}

struct Case {
  const char* name;
  std::string input;
  std::string expected;
};

void runCases(const std::vector<Case>& cases, bool cdata = false) {
  // EXPECT rather than ASSERT, so every case runs and each failing one reports its own name.
  for (const Case& c : cases) EXPECT_EQ(tokenize(c.input, cdata), c.expected) << c.name;
}

TEST(Tokenizer, TagsAndAttributes) {
  // The NUL cases build std::string with an explicit length so the embedded zero bytes are kept;
  // each NUL in a tag or attribute name or value becomes U+FFFD, the bytes EF BF BD.
  runCases({
      {"attribute value forms", "<p class=a id=\"b\" data-x='c' hidden>Hi</p>",
       "<p class=\"a\" id=\"b\" data-x=\"c\" hidden=\"\">|\"Hi\"|</p>"},
      {"upper case folded", "<DIV ID=X></DiV>", "<div id=\"X\">|</div>"},
      {"duplicates dropped", "<a x=1 X=2 y x>", "<a x=\"1\" y=\"\">"},
      // Names alike in length, first, middle and last byte are still different names.
      {"look-alike names kept", "<a abxc=1 ayxc=2 abxc=3 ABXC=4 ayxc>", "<a abxc=\"1\" ayxc=\"2\">"},
      {"self closing", "<br/><img src=x />", "<br/>|<img src=\"x\"/>"},
      {"slash inside tag", "<a / b>", "<a b=\"\">"},
      {"equals starts a name", "<a =x>", "<a =x=\"\">"},
      {"quotes in names and values", "<a b\"c=d'e f=`g>", "<a b\"c=\"d'e\" f=\"`g\">"},
      {"missing value", "<a b=>", "<a b=\"\">"},
      {"no space between attrs", "<a b='1'c=2>", "<a b=\"1\" c=\"2\">"},
      {"end tag attributes dropped", "</p class=x/>", "</p>"},
      {"empty end tag ignored", "a</>b", "\"ab\""},
      {"lone less-than", "a < b <3", "\"a < b <3\""},
      {"tag at eof dropped", "x<a b=\"c", "\"x\""},
      {"end tag open at eof", "x</", "\"x</\""},
      {"less-than at eof", "x<", "\"x<\""},
      {"nul in names", std::string("<a\0b c\0=\0>", 10), "<a\xEF\xBF\xBD" "b c\xEF\xBF\xBD=\"\xEF\xBF\xBD\">"},
  });
}

// Common tags are read by a straight-line path that hands over to the state machine at
// anything unusual; each case leaves that path at a different place.
TEST(Tokenizer, TagShapesAcrossTheFastPathExits) {
  // In every "eof" case the unfinished tag is dropped and only the text before it is emitted.
  runCases({
      {"upper case after lower case", "<dIv cLass=A>", "<div class=\"A\">"},
      {"upper case name after a value", "<a b=1 cD=2 E>", "<a b=\"1\" cd=\"2\" e=\"\">"},
      {"space around equals", "<a b = 'x' c\n=\n\"y\"\td>", "<a b=\"x\" c=\"y\" d=\"\">"},
      {"name then next name", "<a b c=1>", "<a b=\"\" c=\"1\">"},
      {"references in values", "<a h=\"?a=1&amp;b=2&copy=3&copy\" t=x&lt;y&#65;>",
       "<a h=\"?a=1&b=2&copy=3\xC2\xA9\" t=\"x<yA\">"},
      {"quote references", "<a d='{&quot;k&quot;:1}' e=&quot;x&quotb>", "<a d=\"{\"k\":1}\" e=\"\"x&quotb\">"},
      {"equals after a quoted value", "<a b=\"1\"=c>", "<a b=\"1\" =c=\"\">"},
      {"slash not before greater-than", "<a b/c>", "<a b=\"\" c=\"\">"},
      {"self-closing after a value", "<img src=x/><br/>", "<img src=\"x/\">|<br/>"},
      {"nul in values", std::string("<a b='\0' c=\0d>", 14), "<a b=\"\xEF\xBF\xBD\" c=\"\xEF\xBF\xBD" "d\">"},
      {"long white-space runs",
       "<a" + std::string(20, ' ') + "b\n\t\f" + std::string(14, ' ') + "=" + std::string(33, '\n') + "'1'" +
           std::string(15, '\t') + "\fc" + std::string(16, ' ') + ">",
       "<a b=\"1\" c=\"\">"},
      {"eof in a long run", "x<a" + std::string(40, ' '), "\"x\""},
      {"eof after name", "x<a b", "\"x\""},
      {"eof after equals", "x<a b=", "\"x\""},
      {"eof after quoted value", "x<a b='1'", "\"x\""},
      {"eof in unquoted value", "x<a b=1", "\"x\""},
      {"eof after slash", "x<a/", "\"x\""},
  });
}

TEST(Tokenizer, CommentsAndBogusComments) {
  // A comment still open at end of file is emitted with what was read so far, and a trailing "--"
  // is not kept.
  runCases({
      {"plain", "<!--x-->", "<!--x-->"},
      {"empty", "<!---->", "<!---->"},
      {"abrupt", "<!-->a", "<!---->|\"a\""},
      {"abrupt dash", "<!--->a", "<!---->|\"a\""},
      {"bang end", "<!--a--!>b", "<!--a-->|\"b\""},
      {"dashes inside", "<!--a-b--c--->", "<!--a-b--c--->"},
      {"nested open", "<!--a<!--b-->", "<!--a<!--b-->"},
      {"unclosed", "<!--abc", "<!--abc-->"},
      {"unclosed dash", "<!--abc--", "<!--abc-->"},
      {"processing instruction", "<?php x ?>y", "<!--?php x ?-->|\"y\""},
      {"end tag bogus", "</ x>", "<!-- x-->"},
      {"markup bogus", "<!x>", "<!--x-->"},
      {"cdata outside foreign", "<![CDATA[x]]>", "<!--[CDATA[x]]-->"},
      {"nul", std::string("<!--\0-->", 8), "<!--\xEF\xBF\xBD-->"},
  });
}

TEST(Tokenizer, Doctypes) {
  // A missing name, an unknown word, a PUBLIC without a quoted id or end of file sets quirks; junk
  // after a complete system id does not.
  runCases({
      {"html", "<!DOCTYPE html>", "!DOCTYPE(html|-|-)"},
      {"ids", "<!doctype HTML PUBLIC \"-//W3C//DTD\" 'sys'>", "!DOCTYPE(html|-//W3C//DTD|sys)"},
      {"system", "<!DOCTYPE html SYSTEM \"about:legacy-compat\">", "!DOCTYPE(html|-|about:legacy-compat)"},
      {"no name", "<!DOCTYPE>", "!DOCTYPE(-|-|-|quirks)"},
      {"bogus word", "<!DOCTYPE html bogus>", "!DOCTYPE(html|-|-|quirks)"},
      {"abrupt public id", "<!DOCTYPE html PUBLIC \"ab>x", "!DOCTYPE(html|ab|-|quirks)|\"x\""},
      {"public without quotes", "<!DOCTYPE html PUBLIC>", "!DOCTYPE(html|-|-|quirks)"},
      {"junk after system id", "<!DOCTYPE html SYSTEM 'a' junk>", "!DOCTYPE(html|-|a)"},
      {"eof", "<!DOCTYPE html", "!DOCTYPE(html|-|-|quirks)"},
      {"eof after keyword", "<!DOCTYPE", "!DOCTYPE(-|-|-|quirks)"},
  });
}

TEST(Tokenizer, CharacterReferences) {
  // Names like "not" and "amp" also match without ";": "&notit;" gives "¬" followed by "it;". In
  // attribute values, a match without ";" that is followed by "=" or a letter stays literal
  // ("&copy=2", "&copyx"), while "&not" at the end of the value is decoded.
  runCases({
      {"named", "&amp;&lt;&gt;&quot;&nbsp;&NotEqualTilde;", "\"&<>\"\xC2\xA0\xE2\x89\x82\xCC\xB8\""},
      {"legacy without semicolon", "&notit; &notin; &amp &ampx", "\"\xC2\xACit; \xE2\x88\x89 & &x\""},
      {"unknown names stay", "&foo; &; & x", "\"&foo; &; & x\""},
      {"numeric", "&#65;&#x41;&#X61;&#0065", "\"AAaA\""},
      {"numeric replacements", "&#0;&#x80;&#x9F;&#x81;&#xD800;&#1114112;&#99999999999999999999;",
       "\"\xEF\xBF\xBD\xE2\x82\xAC\xC5\xB8\xC2\x81\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"carriage return by reference", "&#13;", "\"\r\""},
      {"no digits", "&#; &#x; &#xg", "\"&#; &#x; &#xg\""},
      {"attribute legacy rule", "<a href=\"?a=1&copy=2&copyx&copy;&not&amp\">",
       "<a href=\"?a=1&copy=2&copyx\xC2\xA9\xC2\xAC&\">"},
      {"attribute unquoted", "<a b=&lt;c&gt>", "<a b=\"<c>\">"},
  });
}

TEST(Tokenizer, TextStates) {
  // These states come from tokenize's switch after the start tag. NUL is replaced in RCDATA and
  // script data but kept raw in the data state.
  runCases({
      {"rcdata", "<title>a&amp;<b></title >x", "<title>|\"a&<b>\"|</title>|\"x\""},
      {"rcdata case-insensitive end", "<textarea></TEXTAREA>", "<textarea>|</textarea>"},
      {"rcdata wrong end tag", "<title></titlex></title", "<title>|\"</titlex></title\""},
      {"rawtext", "<style>a&amp;</styl></style x=1>", "<style>|\"a&amp;</styl>\"|</style>"},
      {"script", "<script>if (a<b) x='</p>'</script>", "<script>|\"if (a<b) x='</p>'\"|</script>"},
      {"script escaped", "<script><!--x</script>", "<script>|\"<!--x\"|</script>"},
      {"script double escaped", "<script>a<!--<script>x</script>y-->z</script>",
       "<script>|\"a<!--<script>x</script>y-->z\"|</script>"},
      {"script double escape ends", "<script><!--<script></script></script>",
       "<script>|\"<!--<script></script>\"|</script>"},
      {"script escape closed by -->", "<script><!-- a --></script>", "<script>|\"<!-- a -->\"|</script>"},
      {"plaintext", "<plaintext></plaintext>&amp;", "<plaintext>|\"</plaintext>&amp;\""},
      {"nul in text states", std::string("<title>\0</title><script>\0", 25),
       "<title>|\"\xEF\xBF\xBD\"|</title>|<script>|\"\xEF\xBF\xBD\""},
      {"nul in data kept", std::string("a\0b", 3), std::string("\"a\0b\"", 5)},
  });
}

TEST(Tokenizer, CdataSections) {
  // The second argument enables CDATA. Lone "]]" stays text, and in "]]]>" only the last two
  // brackets end the section, so one "]" is kept.
  runCases({{"cdata", "<![CDATA[a<b>&amp;]]b]]]>c", "\"a<b>&amp;]]b]c\""},
            {"cdata at eof", "<![CDATA[abc", "\"abc\""}},
           true);
}

// The first next stops at "<!" and returns only "x", so the decision about the section is made on
// the second call, using the flag set in between.
TEST(Tokenizer, PendingTextIsHandedOverBeforeCdataDecision) {
  Tokenizer tok("x<![CDATA[y]]>");
  Token t;
  tok.next(t);
  EXPECT_EQ(describe(t), "\"x\"");
  tok.setCdataAllowed(true);  // the tree builder's current node changed meanwhile
  tok.next(t);
  EXPECT_EQ(describe(t), "\"y\"");
  tok.next(t);
  EXPECT_EQ(t.type, TokenType::EndOfFile);
  // A second call after end of file must again return end of file rather than reading past the
  // input.
  tok.next(t);
  EXPECT_EQ(t.type, TokenType::EndOfFile);
}

TEST(Tokenizer, InputPreprocessing) {
  // CR and CRLF both become LF. Invalid UTF-8 becomes U+FFFD, and the expected strings fix how
  // many replacements each case gives: three for the surrogate's three bytes, one for a truncated
  // sequence followed by another character.
  runCases({
      {"newlines", "a\r\nb\rc\r", "\"a\nb\nc\n\""},
      {"crlf in attribute", "<a b='1\r\n2'>", "<a b=\"1\n2\">"},
      {"truncated two-byte", "\xC3(", "\"\xEF\xBF\xBD(\""},
      {"truncated three-byte at end", "a\xE2\x82", "\"a\xEF\xBF\xBD\""},
      {"truncated four-byte", "\xF0\x9F\x98x", "\"\xEF\xBF\xBDx\""},
      {"surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"overlong", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"invalid bytes", "\xFF\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"valid multibyte kept", "\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      // Long plain runs are scanned many bytes at a time: stops at every offset of a block.
      {"stops inside long runs", std::string(15, 'a') + "\r" + std::string(17, 'b') + "\xFF" + std::string(16, 'c') + "\r\n" + "\xC3\xA9" + std::string(31, 'd'),
       "\"" + std::string(15, 'a') + "\n" + std::string(17, 'b') + "\xEF\xBF\xBD" + std::string(16, 'c') + "\n" + "\xC3\xA9" + std::string(31, 'd') + "\""},
  });
}

// A decoder's output skips the UTF-8 check; its line breaks must still be normalised, at
// any place of the text, with the text around them (multi-byte sequences among it) kept.
TEST(Tokenizer, TextKnownValidStillHasItsLineBreaksNormalised) {
  const std::string longRun(40, 'x');
  // Every input is valid UTF-8, so the ValidUTF8 path must give exactly the Unchecked output.
  const std::vector<std::string> inputs = {
      "",
      "no line break \xC3\xA9 here",
      "\r\nfirst",
      "last\r",
      "a\r\nb\rc\r\r\n",
      "\xE2\x82\xAC\r\xF0\x9F\x98\x80\r\n\xC3\xA9",
      "<a b='1\r\n2'>" + longRun + "\r" + longRun,
  };
  for (const std::string& in : inputs) {
    EXPECT_EQ(tokenize(in, false, InputText::ValidUTF8), tokenize(in)) << in;
    // Equality alone would pass if both paths kept a CR, so the absence of '\r' is checked
    // separately.
    EXPECT_EQ(tokenize(in, false, InputText::ValidUTF8).find('\r'), std::string::npos) << in;
  }
}

TEST(Tokenizer, ManyAttributesStayLinearAndDropDuplicates) {
  std::string input = "<a";
  // The attribute names a0 to a19999 are all distinct, so only the two names appended after the
  // loop are duplicates.
  for (int i = 0; i < 20000; ++i) input += " a" + std::to_string(i) + "=" + std::to_string(i);
  // Repeats the first-region and very last names with new values; both must be dropped.
  input += " a5=x a19999=y>";
  Tokenizer tok(input);
  Token t;
  tok.next(t);
  ASSERT_EQ(t.type, TokenType::StartTag);
  // ASSERT stops the test here if the count is wrong, so the indexing below stays in range.
  ASSERT_EQ(t.attrs.size(), 20000u);
  // Index 5 holds a5 because attributes keep token order, and its first value "5" wins over "x".
  EXPECT_EQ(t.attrs[5].value, "5");
  EXPECT_EQ(t.attrs.back().value, "19999");
}

}  // namespace
}  // namespace platform::html

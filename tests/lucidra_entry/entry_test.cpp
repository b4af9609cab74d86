// The engine's entry: decoding, normalisation, the element limit, the deadline, the
// empty result and the Parser's defaults.
#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include "lucidra/parser.h"
#include "lucidra/render/inner_text.h"
#include "platform/html/parser.h"

namespace {

// UTF-8 text in another charset (ICU's encoder; the engine only decodes).
std::string encodeAs(const char* charset, const std::string& utf8) {
  // The buffer allows four output bytes per UTF-8 input byte plus 16 spare; ucnv_convert reports
  // the converted length in n, and the string is cut back to that length below.
  std::string out(utf8.size() * 4 + 16, '\0');
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = ucnv_convert(charset, "UTF-8", out.data(), static_cast<int32_t>(out.size()), utf8.data(),
                           static_cast<int32_t>(utf8.size()), &err);
  // The charset name goes into the failure message, so a case whose conversion fails names itself.
  EXPECT_TRUE(U_SUCCESS(err)) << charset;
  // Without this resize the page would end in the buffer's unused NUL bytes.
  out.resize(static_cast<size_t>(n));
  return out;
}

// A page whose content is `sentence` repeated in several paragraphs, so that an article is
// extracted from it.
std::string pageWith(const std::string& sentence, const std::string& head = "") {
  std::string body;
  // Six paragraphs, each holding the sentence twice, all inside one article element; a 60-byte
  // sentence gives 6 × 121 = 726 bytes of paragraph text, above the default MinTextLength of 500
  // checked further down.
  for (int i = 0; i < 6; ++i) body += "<p>" + sentence + " " + sentence + "</p>\n";
  return "<html><head>" + head + "</head><body><article>" + body + "</article></body></html>";
}

std::string articleText(const std::string& input) {
  auto article = lucidra::FromReader(input, nullptr);
  EXPECT_TRUE(article.ok()) << article.error().message;
  // Returning "" on a failed parse or a missing node makes the callers' find() give npos, so the
  // case fails on its EXPECT instead of dereferencing a null Node.
  if (!article.ok() || !article->Node) return "";
  return lucidra::InnerText(article->Node);
}

const std::string kRussian =
    "\xD0\x92\xD1\x87\xD0\xB5\xD1\x80\xD0\xB0 \xD0\xB2\xD0\xB5\xD1\x87\xD0\xB5\xD1\x80\xD0\xBE\xD0\xBC "
    "\xD0\xB2 \xD0\xB3\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB4\xD0\xB5 \xD0\xBF\xD1\x80\xD0\xBE\xD1\x88\xD1\x91\xD0\xBB "
    "\xD1\x81\xD0\xB8\xD0\xBB\xD1\x8C\xD0\xBD\xD1\x8B\xD0\xB9 \xD0\xB4\xD0\xBE\xD0\xB6\xD0\xB4\xD1\x8C, "
    "\xD0\xB8 \xD0\xB6\xD0\xB8\xD1\x82\xD0\xB5\xD0\xBB\xD0\xB8 \xD1\x81\xD0\xBE\xD0\xB1\xD1\x80\xD0\xB0"
    "\xD0\xBB\xD0\xB8\xD1\x81\xD1\x8C \xD0\xBD\xD0\xB0 \xD0\xBF\xD0\xBB\xD0\xBE\xD1\x89\xD0\xB0\xD0\xB4"
    "\xD0\xB8, \xD1\x87\xD1\x82\xD0\xBE\xD0\xB1\xD1\x8B \xD0\xBE\xD0\xB1\xD1\x81\xD1\x83\xD0\xB4\xD0\xB8"
    "\xD1\x82\xD1\x8C \xD0\xBD\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8 \xD0\xBE \xD0\xBD\xD0\xBE"
    "\xD0\xB2\xD0\xBE\xD0\xBC \xD0\xBC\xD0\xBE\xD1\x81\xD1\x82\xD0\xB5 \xD1\x87\xD0\xB5\xD1\x80\xD0\xB5"
    "\xD0\xB7 \xD1\x80\xD0\xB5\xD0\xBA\xD1\x83.";
// 昨日の夜、町では強い雨が降りました。住民たちは広場に集まり、川に架かる新しい橋の建設について話し合いました。
const std::string kJapanese =
    "\xE6\x98\xA8\xE6\x97\xA5\xE3\x81\xAE\xE5\xA4\x9C\xE3\x80\x81\xE7\x94\xBA\xE3\x81\xA7\xE3\x81\xAF\xE5\xBC"
    "\xB7\xE3\x81\x84\xE9\x9B\xA8\xE3\x81\x8C\xE9\x99\x8D\xE3\x82\x8A\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F\xE3"
    "\x80\x82\xE4\xBD\x8F\xE6\xB0\x91\xE3\x81\x9F\xE3\x81\xA1\xE3\x81\xAF\xE5\xBA\x83\xE5\xA0\xB4\xE3\x81\xAB"
    "\xE9\x9B\x86\xE3\x81\xBE\xE3\x82\x8A\xE3\x80\x81\xE5\xB7\x9D\xE3\x81\xAB\xE6\x9E\xB6\xE3\x81\x8B\xE3\x82"
    "\x8B\xE6\x96\xB0\xE3\x81\x97\xE3\x81\x84\xE6\xA9\x8B\xE3\x81\xAE\xE5\xBB\xBA\xE8\xA8\xAD\xE3\x81\xAB\xE3"
    "\x81\xA4\xE3\x81\x84\xE3\x81\xA6\xE8\xA9\xB1\xE3\x81\x97\xE5\x90\x88\xE3\x81\x84\xE3\x81\xBE\xE3\x81\x97"
    "\xE3\x81\x9F\xE3\x80\x82";
// 昨天晚上，城里下了一场大雨。居民们聚集在广场上，讨论河上新桥的建设情况。
const std::string kChinese =
    "\xE6\x98\xA8\xE5\xA4\xA9\xE6\x99\x9A\xE4\xB8\x8A\xEF\xBC\x8C\xE5\x9F\x8E\xE9\x87\x8C\xE4\xB8\x8B\xE4\xBA"
    "\x86\xE4\xB8\x80\xE5\x9C\xBA\xE5\xA4\xA7\xE9\x9B\xA8\xE3\x80\x82\xE5\xB1\x85\xE6\xB0\x91\xE4\xBB\xAC\xE8"
    "\x81\x9A\xE9\x9B\x86\xE5\x9C\xA8\xE5\xB9\xBF\xE5\x9C\xBA\xE4\xB8\x8A\xEF\xBC\x8C\xE8\xAE\xA8\xE8\xAE\xBA"
    "\xE6\xB2\xB3\xE4\xB8\x8A\xE6\x96\xB0\xE6\xA1\xA5\xE7\x9A\x84\xE5\xBB\xBA\xE8\xAE\xBE\xE6\x83\x85\xE5\x86"
    "\xB5\xE3\x80\x82";

TEST(ParseDecoding, LegacyAndUnicodeCharsetsDecode) {
  struct Case {
    const char* charset;
    std::string text;
  } cases[] = {
      {"windows-1251", kRussian}, {"Shift_JIS", kJapanese}, {"GB18030", kChinese},
      {"UTF-16LE", kRussian},     {"UTF-16BE", kJapanese},
  };
  // The legacy charsets get neither a byte order mark nor a meta element, so their decoding rests
  // on detection from the bytes alone.
  for (const Case& c : cases) {
    std::string bytes = encodeAs(c.charset, pageWith(c.text));
    // Only the two UTF-16 pages get a mark, in the byte order of their charset, put in front of
    // the bytes already converted.
    std::string bom = std::string(c.charset) == "UTF-16LE" ? "\xFF\xFE" : std::string(c.charset) == "UTF-16BE" ? "\xFE\xFF" : "";
    // The extracted text is compared with the UTF-8 original, so the page must come back decoded
    // into UTF-8, not passed through as it was.
    EXPECT_NE(articleText(bom + bytes).find(c.text), std::string::npos) << c.charset;
  }
}

// Well-formed UTF-8 with even one multi-byte sequence is UTF-8, however short the page
// (the statistics alone rated one or two sequences below a single-byte charset); bytes
// that are no valid UTF-8, and UTF-16 with its mark, are still detected.
TEST(ParseDecoding, ShortUtf8PagesAreUtf8AndOtherBytesAreDetected) {
  const std::string cafe = "Caf\xC3\xA9 cr\xC3\xA8me is a simple drink that many people in the town enjoy "
                           "every morning before work starts.";
  const std::string oneWord = "The old caf\xC3\xA9 on the corner of the market square stayed open all winter long, "
                              "and the people of the town came every morning for coffee and bread before work.";
  const std::string harbour = "The harbour was rebuilt this spring, and the fishing boats have come back to the quay "
                              "where they used to moor before the storm.";
  const std::string latin = "Caf\xC3\xA9 cr\xC3\xA8me, na\xC3\xAFve g\xC3\xA2teau and a d\xC3\xA9j\xC3\xA0 vu "
                            "at the \xC3\xA9picerie, before the r\xC3\xA9sum\xC3\xA9 was due.";
  // The first two inputs are unmarked UTF-8; the second holds a single two-byte sequence in its
  // first paragraph and none in the second, the least evidence a page can carry.
  struct Case {
    const char* name;
    std::string input;
    std::string text;
  } cases[] = {
      {"the short page", "<html><body><article><p>" + cafe + "</p></article></body></html>", cafe},
      {"one accented word", "<html><body><article><p>" + oneWord + "</p><p>" + harbour + "</p></article></body></html>",
       oneWord},
      {"windows-1252", encodeAs("windows-1252", pageWith(latin)), latin},
      {"UTF-16LE with its mark", "\xFF\xFE" + encodeAs("UTF-16LE", pageWith(cafe)), cafe},
  };
  // Each input must yield its own sentence in UTF-8, whether it arrived as UTF-8, single-byte
  // windows-1252 or marked UTF-16.
  for (const Case& c : cases) EXPECT_NE(articleText(c.input).find(c.text), std::string::npos) << c.name;
}

TEST(ParseDecoding, TheBytesDecideNotTheMetaElement) {
  // Both declarations name single-byte charsets while the bytes are UTF-8; had either been obeyed,
  // each two-byte sequence would come out as two characters and the find below would fail.
  std::string page = pageWith(kRussian, "<meta charset=\"windows-1252\"><meta http-equiv=\"Content-Type\" "
                                        "content=\"text/html; charset=iso-8859-1\">");
  EXPECT_NE(articleText(page).find(kRussian), std::string::npos);
}

TEST(ParseDecoding, SoftHyphensVanishAndNeighboursCompose) {
  // "co-operation" with a soft hyphen, and an "e" + soft hyphen + combining acute accent.
  std::string sentence = "The co\xC2\xADoperation of the caf" "e\xC2\xAD\xCC\x81 owners kept the street lively "
                         "through the long winter months.";
  // The title carries a soft hyphen too, since the title is checked apart from the article body.
  auto article = lucidra::FromReader(pageWith(sentence, "<title>Soft\xC2\xAD hyphen</title>"), nullptr);
  ASSERT_TRUE(article.ok());
  ASSERT_NE(article->Node, nullptr);
  std::string text = lucidra::InnerText(article->Node);
  // The soft hyphen sits between the e and its combining accent, so it has to be gone before
  // composition for the pair to become the single precomposed sequence expected here.
  EXPECT_NE(text.find("cooperation of the caf\xC3\xA9 owners"), std::string::npos) << text;
  EXPECT_EQ(text.find("\xC2\xAD"), std::string::npos);
  EXPECT_EQ(article->Title.find("\xC2\xAD"), std::string::npos);
}

// Valid UTF-8 is used as it stands, whether the page is handed over or only shown: a
// byte order mark is dropped, and decomposed text is still composed.
TEST(ParseDecoding, ValidUtf8DropsItsByteOrderMarkAndIsComposed) {
  const std::string sentence = "The caf" "e\xCC\x81 on the corner of the old market square stayed open all winter.";
  const std::string page = "\xEF\xBB\xBF" + pageWith(sentence, "<title>Caf" "e\xCC\x81</title>");
  // Both Parse overloads run on the same page: the one that takes a std::string by rvalue and the
  // one that reads a string_view.
  for (const bool handedOver : {false, true}) {
    lucidra::Parser p = lucidra::NewParser();
    // A fresh copy on each pass, because the rvalue overload receives it moved; page itself stays
    // whole for the string_view pass.
    std::string copy = page;
    auto article = handedOver ? p.Parse(std::move(copy), nullptr) : p.Parse(std::string_view(page), nullptr);
    ASSERT_TRUE(article.ok()) << handedOver;
    ASSERT_NE(article->Node, nullptr) << handedOver;
    const std::string text = lucidra::InnerText(article->Node);
    EXPECT_NE(text.find("The caf\xC3\xA9 on the corner"), std::string::npos) << handedOver << text;
    EXPECT_EQ(text.find("\xEF\xBB\xBF"), std::string::npos) << handedOver;
    // Exact equality holds only if the title is composed and nothing else, the mark included, has
    // leaked into it.
    EXPECT_EQ(article->Title, "Caf\xC3\xA9") << handedOver;
  }
}

TEST(ParseResult, EmptyInputYieldsAnArticleWithoutNode) {
  // Empty, blank and element-only input all count as empty, and none of them is an error.
  for (const char* input : {"", "   ", "<html></html>"}) {
    auto article = lucidra::FromReader(input, nullptr);
    ASSERT_TRUE(article.ok()) << article.error().message;
    EXPECT_EQ(article->Node, nullptr);
    platform::StringSink out;
    platform::Status st = article->RenderHTML(out);
    // The failure comes from rendering without a node, not from parsing, and both render methods
    // give the same message.
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().message, "the Node field is nil");
    // The failed render wrote nothing, so the same sink can take the text render next.
    EXPECT_EQ(out.out, "");
    EXPECT_EQ(article->RenderText(out).error().message, "the Node field is nil");
  }
}

TEST(ParseResult, MaxElementsAtTheCountPassesOneBelowFails) {
  const std::string page = "<html><head><title>t</title></head><body><div><p>a</p><p>b</p></div></body></html>";
  const int64_t count = 7;  // html, head, title, body, div, p, p
  lucidra::Parser p = lucidra::NewParser();
  // A limit equal to the element count passes: 7 elements against a limit of 7 succeed.
  p.options.MaxElements = count;
  EXPECT_TRUE(p.Parse(page, nullptr).ok());
  // With a limit of 6 the 7 elements fail, and the message reports the counted number, 7, not the
  // limit.
  p.options.MaxElements = count - 1;
  auto r = p.Parse(page, nullptr);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "documents too large: 7 elements");

  // Nothing ran: the tree is unchanged (its script is still there).
  platform::html::Document doc = platform::html::parseDocument("<p>x</p><script>1</script>");
  // The fragment parses to html, head, body, p and script, five elements, so a limit of 1 fails;
  // the check has to come before any change to the tree, because the script is still found
  // afterwards.
  p.options.MaxElements = 1;
  ASSERT_FALSE(p.ParseAndMutate(doc, nullptr).ok());
  EXPECT_EQ(platform::html::getElementsByTag(doc.root, platform::html::Tag::Script).size(), 1u);
}

TEST(ParseResult, APassedDeadlineStopsTheExtraction) {
  std::string page = pageWith("A sentence that would make a perfectly good article, given enough time.");
  // A deadline one second in the past has already expired before extraction starts.
  auto r = lucidra::FromReader(page, nullptr, platform::Deadline::after(std::chrono::seconds(-1)));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "context deadline exceeded");
  EXPECT_TRUE(r.error().is(platform::ErrorKind::DeadlineExceeded));
  // The same page with a 60-second deadline succeeds, so the failure above comes from the
  // deadline, not from the page.
  EXPECT_TRUE(lucidra::FromReader(page, nullptr, platform::Deadline::after(std::chrono::seconds(60))).ok());
}

TEST(ParserDefaults, NewParserHasTheDocumentedOptions) {
  lucidra::Parser p = lucidra::NewParser();
  // Zero is the default, and default parsers in the tests above extract pages with many elements,
  // so zero sets no limit.
  EXPECT_EQ(p.options.MaxElements, 0);
  EXPECT_EQ(p.options.TopCandidateCount, 5);
  EXPECT_EQ(p.options.MinTextLength, 500);
  EXPECT_EQ(p.options.PreservedClasses, std::vector<std::string>{"page"});
  EXPECT_FALSE(p.options.KeepAllClasses);
  EXPECT_EQ(p.options.ScoredTags,
            (std::vector<std::string>{"section", "h2", "h3", "h4", "h5", "h6", "p", "td", "pre"}));
  EXPECT_FALSE(p.options.SkipJSONLD);
  EXPECT_EQ(p.options.AllowedVideos, nullptr);
  EXPECT_FALSE(p.options.Deadline.isSet());
  // The default logger discards: debug records are never even formatted.
  EXPECT_FALSE(p.options.Logger.enabled(platform::log::Level::Debug));
  EXPECT_TRUE(p.options.Logger.enabled(platform::log::Level::Info));
  bool formatted = false;
  // The Lazy callback would set formatted through the comma expression and return an empty string;
  // with Debug off it must never be called.
  p.options.Logger.debug("skipped", {{"node", platform::log::Lazy([&] { return formatted = true, std::string(); })}});
  EXPECT_FALSE(formatted);
}

TEST(ParserState, EachRunStartsFresh) {
  lucidra::Parser p = lucidra::NewParser();
  // The run state is loaded with leftovers (a byline, an attempt, and the three cleaning flags
  // turned off) before Parse is called.
  p.run.articleByline = "stale byline";
  p.run.attempts.push_back({});
  p.run.flagStripUnlikelys = p.run.flagWeightClasses = p.run.flagCleanConditionally = false;
  auto r = p.Parse(pageWith("Enough words in a sentence to form the content of a short article here."), nullptr);
  ASSERT_TRUE(r.ok());
  // An empty byline shows that the stale one was cleared, since the page has no byline of its own.
  EXPECT_EQ(r->Byline, "");
  ASSERT_NE(r->Node, nullptr);
}

}  // namespace

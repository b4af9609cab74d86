// The JSON-LD script reader against the same reading done on nlohmann's parsed values (how
// the engine read JSON-LD before it had its own reader): both must reach the same outcome,
// and the same members, on every text the HTML parser can hand them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lucidra/jsonld_script.h"
#include "lucidra/patterns/patterns.h"
#include "platform/text/utf8.h"
#include "platform/html/dom.h"
#include "platform/html/parser.h"

namespace lucidra::jsonld {
namespace {

using nlohmann::json;
using Kind = ScriptOutcome::Kind;

const json* member(const json& obj, const char* key) {
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

// Non-string values such as numbers or null count as absent, so "name":5 yields no field.
std::optional<std::string> stringMember(const json& obj, const char* key) {
  const json* v = member(obj, key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

// Only a string @type is tested; an array @type never counts as an article.
bool hasArticleType(const json& obj) {
  auto type = stringMember(obj, "@type");
  return type && patterns::HasArticleType(*type);
}

// Non-object elements are skipped, and the first object with an article type wins.
const json* firstArticle(const json& arr) {
  for (const json& el : arr)
    if (el.is_object() && hasArticleType(el)) return &el;
  return nullptr;
}

// The context counts as string or as object with a string @vocab; arrays and null give false.
bool hasSchemaContext(const json& obj) {
  const json* ctx = member(obj, "@context");
  if (ctx == nullptr) return false;
  if (ctx->is_string()) return patterns::IsSchemaContext(ctx->get<std::string>());
  if (ctx->is_object()) {
    auto vocab = stringMember(*ctx, "@vocab");
    return vocab && patterns::IsSchemaContext(*vocab);
  }
  return false;
}

ScriptOutcome referenceRead(std::string_view text) {
  json parsed;
  try {
    parsed = json::parse(text);
  } catch (const json::exception& e) {
    // The message is kept only to be shown; disagreement requires our reader's message to be
    // non-empty but never compares the two texts.
    return {Kind::DecodeError, e.what(), {}};
  }
  // An object is read as it stands, an array through its first article element; any other top
  // level, or an array without an article, is Unsupported.
  const json* obj = parsed.is_object() ? &parsed : parsed.is_array() ? firstArticle(parsed) : nullptr;
  if (obj == nullptr) return {Kind::Unsupported, {}, {}};
  // A wrong or missing context gives a default ScriptOutcome with no fields.
  if (!hasSchemaContext(*obj)) return {};
  // The graph is consulted only when @type is absent; a null @type is present and leaves the graph
  // unread. If the graph holds no article, obj stays the outer object, which then fails the type
  // check for lack of a @type.
  if (member(*obj, "@type") == nullptr) {
    const json* graph = member(*obj, "@graph");
    if (graph == nullptr || !graph->is_array()) return {};
    if (const json* inner = firstArticle(*graph)) obj = inner;
  }
  if (!hasArticleType(*obj)) return {};

  ScriptOutcome out{Kind::Article, {}, {}};
  ArticleFields& f = out.fields;
  // Values are stored as found, spaces included; trimming happens after this reading.
  f.name = stringMember(*obj, "name");
  f.headline = stringMember(*obj, "headline");
  f.description = stringMember(*obj, "description");
  f.datePublished = stringMember(*obj, "datePublished");
  if (const json* p = member(*obj, "publisher"); p != nullptr && p->is_object()) f.publisherName = stringMember(*p, "name");
  if (const json* author = member(*obj, "author")) {
    if (author->is_object()) {
      // An object author yields one name only when its name is a string.
      if (auto name = stringMember(*author, "name")) f.authorNames = std::vector<std::string>{*name};
    } else if (author->is_array()) {
      // An array always creates the list, even if no element gives a name, so an empty list stays
      // distinct from no author.
      f.authorNames.emplace();
      for (const json& el : *author)
        if (el.is_object())
          if (auto name = stringMember(el, "name")) f.authorNames->push_back(*name);
    }
  }
  return out;
}

const char* kindName(Kind k) {
  switch (k) {
    case Kind::DecodeError: return "decode error";
    case Kind::Unsupported: return "unsupported";
    case Kind::PassedOver: return "passed over";
    case Kind::Article: return "article";
  }
  return "?";
}

// Empty when both readers agree on `text`, else what differs.
std::string disagreement(std::string_view text) {
  // The kinds must match first; fields are compared for every kind, so non-article outcomes must
  // both carry empty fields.
  const ScriptOutcome ours = readScript(text), theirs = referenceRead(text);
  if (ours.kind != theirs.kind)
    return std::string("ours: ") + kindName(ours.kind) + " " + ours.error + "; reference: " + kindName(theirs.kind) +
           " " + theirs.error;
  // A decode error needs a message because the engine's warning carries the decoder's text.
  if (ours.kind == Kind::DecodeError && ours.error.empty()) return "decode error without a message";
  if (ours.fields != theirs.fields) return "different members";
  return "";
}

// The author array mixes a bare string and a numeric name with two good names, so both readers
// must agree on which elements give a name.
const std::string kArticle =
    R"({"@context":"https://schema.org","@type":"NewsArticle","name":" The Name ","headline":"H",)"
    R"("author":[{"name":" Ann "},"x",{"name":2},{"name":"Bo"}],"description":" Summary. ",)"
    R"("publisher":{"@type":"Organization","name":" Daily "},"datePublished":" 2024-01-02 "})";

// Texts that probe where a general-purpose parser and a pull reader could part ways.
const std::vector<std::string> kHandCases = {
    kArticle,
    "\xEF\xBB\xBF" + kArticle,  // a byte-order mark is skipped
    " \xEF\xBB\xBF" + kArticle,  // ... only at the very start
    "\xEF\xBB\xBE" + kArticle,  // U+FEFE: no mark
    kArticle + " \n\t\r",
    kArticle + " x",
    kArticle + kArticle,
    "[" + kArticle + "," + kArticle + "]",
    R"([1, "s", null, {"@type":"WebSite"}, {"@context":"http://schema.org/","@type":"Report","name":"r"}])",
    R"([{"@type":"Article"}])",  // the first article element has no context
    R"([])",
    R"({})",
    R"("text")",
    "3",
    "null",
    "",
    "   ",
    // Members given twice: the last one counts.
    R"({"@context":"https://schema.org","@type":"Article","@type":"WebSite","name":"n"})",
    R"({"@context":"https://schema.org","@type":"WebSite","@type":"Article","name":"n","name":5})",
    R"({"@context":"x","@context":"https://schema.org","@type":"Article"})",
    R"({"@context":"https://schema.org","@context":null,"@type":"Article"})",
    R"({"@context":"https://schema.org","@graph":[{"@type":"Article","name":"a"}],"@graph":3})",
    R"({"@context":"https://schema.org","@graph":3,"@graph":[{"@type":"Article","name":"a"}]})",
    R"({"@context":"https://schema.org","@type":"Article","author":{"name":"A"},"author":"B"})",
    R"({"@context":"https://schema.org","@type":"Article","author":{"name":"A","name":null}})",
    R"({"@context":"https://schema.org","@type":"Article","publisher":{"name":"P"},"publisher":[]})",
    R"({"@context":{"@vocab":"https://schema.org","@vocab":"x"},"@type":"Article"})",
    R"({"@context":"https://schema.org","@graph":[{"@type":"Article","@type":"WebPage"},{"@type":"Blog","@type":"BlogPosting","name":"b"}]})",
    // The graph only counts without a "@type"; a null one is present.
    R"({"@context":"https://schema.org","@type":null,"@graph":[{"@type":"Article"}]})",
    R"({"@context":"https://schema.org","@graph":[{"@type":"WebPage"}],"name":"outer"})",
    R"({"@context":"https://schema.org","@graph":[[{"@type":"Article"}],{"@type":"Article","@graph":[1],"name":"in"}]})",
    // Escapes in names and values.
    R"({"\u0040context":"https://schema.org","@t\u0079pe":"Art\u0069cle","name":"\ud83d\ude00 \u00e9\n\"\\\/"})",
    R"({"@context":"https://schema.org","@type":"Article","name":"lone \ud800"})",
    R"({"@context":"https://schema.org","@type":"Article","name":"lone \udc00 low"})",
    R"({"@context":"https://schema.org","@type":"Article","name":"\ud800\u0041"})",
    R"({"@context":"https://schema.org","@type":"Article","skipped":"\udfff"})",
    R"({"@context":"https://schema.org","@type":"Article","name":"\ud800\udc0"})",
    R"({"@context":"https://schema.org","@type":"Article","name":"\uFFFD\uD7FF\uE000"})",
    R"({"@context":"https://schema.org","@type":"Article","name":"bad \x escape"})",
    "{\"@context\":\"https://schema.org\",\"@type\":\"Article\",\"name\":\"raw\ttab\"}",
    "{\"@context\":\"https://schema.org\",\"@type\":\"Article\",\"name\":\"raw \x7F del\"}",
    R"({"@context":"https://schema.org","@type":"Article","namenamenamenamename":"long key","name":"n"})",
    R"({"@context":"https://schema.org","@type":"Article","datePublishedX":"x","datePublished":"d"})",
    // Numbers: any size the grammar allows, as long as a double holds it.
    R"({"@context":"https://schema.org","@type":"Article","n":[0,-0,1e308,1.7976931348623157e308,-1e-400,123456789012345678901234567890]})",
    R"({"@context":"https://schema.org","@type":"Article","n":1e309})",
    R"({"@context":"https://schema.org","@type":"Article","n":-1.7976931348623159e308})",
    R"({"@context":"https://schema.org","@type":"Article","n":17976931348623158079372897140530341507993413271003782693617377898044496829276475094664736e222})",
    R"({"@context":"https://schema.org","@type":"Article","n":0.00000000000000000000000000000000000000000000001e350})",
    R"({"@context":"https://schema.org","@type":"Article","n":01})",
    R"({"@context":"https://schema.org","@type":"Article","n":1.})",
    R"({"@context":"https://schema.org","@type":"Article","n":-})",
    R"({"@context":"https://schema.org","@type":"Article","n":1e+})",
    R"({"@context":"https://schema.org","@type":"Article","n":tru})",
    R"({"@context":"https://schema.org","@type":"Article",})",
    R"({"@context":"https://schema.org","@type":"Article","a":[1,]})",
    R"({"@context":"https://schema.org","@type":"Article" "name":"x"})",
    R"({"@context":"https://schema.org","@type":"Article","name":"x"]})",
    R"({'@context':'https://schema.org'})",
    "{\"@context\":\"https://schema.org\",\"@type\":\"Article\",\"name\":\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"}",
    "{\"@context\":\"https://schema.org\",\"@type\":\"Article\"}\xC2\xA0",
    "\xE2\x80\x8B{\"@context\":\"https://schema.org\",\"@type\":\"Article\"}",
};

// The ld+json scripts of a page, as the engine reads them.
std::vector<std::string> scriptsOf(std::string_view html) {
  // Walks the whole tree in document order with nextInTree, so scripts anywhere, not only in head,
  // are found.
  std::vector<std::string> texts;
  platform::html::Document doc = platform::html::parseDocument(html);
  for (auto* n = doc.root; n != nullptr; n = platform::html::nextInTree(n, doc.root)) {
    // The type attribute must equal the media type exactly: a charset suffix or other letter case
    // excludes the script.
    if (!n->isElement() || n->data() != "script" || n->attr("type") != "application/ld+json") continue;
    std::string text = platform::html::textContent(n);
    // The CDATA wrapper is stripped as the engine does before reading.
    patterns::StripCDATAWrapper(text);
    texts.push_back(std::move(text));
  }
  return texts;
}

// Variants of a text near the places where readers go wrong: cut short, and with one byte
// swapped for a character that matters to JSON. About `budget` of them, spread over the text.
std::vector<std::string> variantsOf(const std::string& text, size_t budget) {
  // Sixteen swap characters: braces, brackets, quote, colon, comma, backslash, space and starts of
  // numbers and literals.
  static const std::string kSwaps = "{}[]\":,\\ 0e-.tnu";
  std::vector<std::string> out;
  // Each visited position yields one prefix and 16 swaps, 17 variants. A 100-byte text with budget
  // 2000 gives step max(1, 1600 / 2000) = 1, so all 100 positions and 1700 variants.
  const size_t step = std::max<size_t>(1, text.size() * kSwaps.size() / budget);
  for (size_t i = 0; i < text.size(); i += step) {
    // An ASCII byte at i lies on a character boundary, so the prefix never ends inside a
    // multi-byte sequence and the swap never breaks one, keeping the reader's precondition.
    if (static_cast<unsigned char>(text[i]) >= 0x80) continue;  // keep the UTF-8 valid
    out.push_back(text.substr(0, i));
    for (char c : kSwaps) {
      std::string v = text;
      v[i] = c;
      out.push_back(std::move(v));
    }
  }
  return out;
}

TEST(JSONLDDifferential, HandCasesAndTheirVariants) {
  for (const std::string& text : kHandCases) {
    SCOPED_TRACE(text);
    // Each hand case must itself satisfy the reader's precondition before its variants are
    // derived.
    ASSERT_TRUE(platform::text::isValidUTF8(text));
    EXPECT_EQ(disagreement(text), "");
    for (const std::string& v : variantsOf(text, 2000)) EXPECT_EQ(disagreement(v), "") << v;
  }
}

TEST(JSONLDDifferential, DeepAndHugeBlocks) {
  const std::string head = R"({"@context":"https://schema.org","@type":"Article","name":"n","x":)";
  const size_t depth = 100000;
  // Nesting of 100000 levels, one case left unclosed, an unwrapped top-level array, and strings of
  // 8 MiB and 1 MiB; both readers must reach the same outcome on each.
  const std::vector<std::string> texts = {
      head + std::string(depth, '[') + std::string(depth, ']') + "}",
      head + std::string(depth, '[') + std::string(depth - 1, ']') + "}",  // one left open
      std::string(depth, '[') + std::string(depth, ']'),
      head + [&] {
        std::string s;
        // Builds 100000 nested single-member objects ending in the number 1.
        for (size_t i = 0; i < depth; ++i) s += R"({"a":)";
        return s + "1" + std::string(depth, '}');
      }() + "}",
      head + "\"" + std::string(8 << 20, 'a') + "\",\"description\":\"" + std::string(1 << 20, 'd') + "\"}",
  };
  // Only the first 80 characters go into the failure message, since these texts run to megabytes.
  for (const std::string& text : texts) EXPECT_EQ(disagreement(text), "") << text.substr(0, 80);
}

TEST(JSONLDDifferential, CorpusScripts) {
  size_t scripts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(QAE_CORPUS_DIR)) {
    // Each file is read as raw bytes and passed through sanitizeUTF8 before HTML parsing, so the
    // scripts meet the reader's UTF-8 precondition.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream html;
    html << in.rdbuf();
    for (const std::string& text : scriptsOf(platform::text::sanitizeUTF8(html.str()))) {
      ++scripts;
      SCOPED_TRACE(entry.path().filename().string());
      EXPECT_EQ(disagreement(text), "");
      // A smaller budget per corpus script keeps the variant count down across many files.
      for (const std::string& v : variantsOf(text, 500)) EXPECT_EQ(disagreement(v), "");
    }
  }
  // At least one script must have been found, so an empty or wrong corpus directory cannot pass
  // unnoticed.
  EXPECT_GT(scripts, 0u);
}

// The reader's precondition: whatever bytes a page puts in a script, even where they reach
// the HTML parser undecoded, the parser's text is valid UTF-8 without NUL characters.
TEST(JSONLDDifferential, ScriptTextFromThePageIsValidUTF8WithoutNUL) {
  const char raw[] = "{\"a\":\"x\0y\xFF\xC3(\xED\xA0\x80\"}\0";
  // sizeof raw - 1 drops only the literal's own terminator, keeping the explicit NUL at the end
  // and the one inside.
  const std::string body(raw, sizeof raw - 1);
  // The second page puts the script inside svg, where a CDATA section is parsed as such, so the
  // bytes reach the parser by a second route.
  for (const std::string& page :
       {"<script type=\"application/ld+json\">" + body + "</script>",
        "<svg><script type=\"application/ld+json\">" + body + "<![CDATA[" + body + "]]></script></svg>"}) {
    const auto texts = scriptsOf(page);
    // Exactly one script is found in each page, so the checks below cover the text of that script.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(platform::text::isValidUTF8(texts[0]));
    EXPECT_EQ(texts[0].find('\0'), std::string::npos);
  }
}

}  // namespace
}  // namespace lucidra::jsonld

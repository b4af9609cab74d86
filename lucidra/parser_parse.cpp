// The engine's run: decoding the page bytes, parsing them, and the passes in their order.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lucidra/parser.h"
#include "lucidra/prep_lists.h"
#include "lucidra/selection_helpers.h"
#include "lucidra/traverse.h"
#include "platform/encoding/detect.h"
#include "platform/encoding/encoding.h"
#include "platform/encoding/normalize.h"
#include "platform/html/parser.h"

namespace lucidra {
namespace {

namespace enc = platform::encoding;

// ASCII bytes but NUL, 0x1A..0x1C and DEL: input that decodes to itself in every charset
// the detector can name for it (see decodePage). This reads every byte of most pages, so
// it goes sixteen bytes at a time (eight without SSE2).
bool plainASCII(std::string_view input) {
  static constexpr auto kPlain = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0x01; b <= 0x7E; ++b) t[b] = b < 0x1A || b > 0x1C;
    return t;
  }();
  const char* p = input.data();
  const size_t n = input.size();
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i one = _mm_set1_epi8(1), del = _mm_set1_epi8(0x7F);
  const __m128i below1A = _mm_set1_epi8(0x19), above1C = _mm_set1_epi8(0x1D);
  const auto bad = [&](const char* at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // Bytes of 0x80 and above are negative as signed bytes, so they count as below 1 too.
    const __m128i nulOrHigh = _mm_cmplt_epi8(v, one);
    const __m128i exchanged = _mm_and_si128(_mm_cmpgt_epi8(v, below1A), _mm_cmplt_epi8(v, above1C));
    return _mm_or_si128(_mm_or_si128(nulOrHigh, exchanged), _mm_cmpeq_epi8(v, del));
  };
  // Two blocks per step: half the loop's own work per byte.
  for (; i + 32 <= n; i += 32)
    if (_mm_movemask_epi8(_mm_or_si128(bad(p + i), bad(p + i + 16))) != 0) return false;
  for (; i + 16 <= n; i += 16)
    if (_mm_movemask_epi8(bad(p + i)) != 0) return false;
#else
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = kOnes * 0x80;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if ((w & kHigh) != 0) return false;
    // A block that may hold NUL, 0x1A..0x1C or DEL (a zero byte in w, or in w XOR the
    // byte) is judged byte by byte; such blocks are rare.
    const auto mayHoldZero = [](uint64_t x) { return (x - kOnes) & ~x & kHigh; };
    const bool unusual = mayHoldZero(w) | mayHoldZero(w ^ (kOnes * 0x1A)) | mayHoldZero(w ^ (kOnes * 0x1B)) |
                         mayHoldZero(w ^ (kOnes * 0x1C)) | mayHoldZero(w ^ (kOnes * 0x7F));
    if (unusual)
      for (size_t k = i; k < i + 8; ++k)
        if (!kPlain[static_cast<unsigned char>(p[k])]) return false;
  }
#endif
  for (; i < n; ++i)
    if (!kPlain[static_cast<unsigned char>(p[i])]) return false;
  return true;
}

// The page's text as UTF-8. The bytes alone decide the charset: the page's own
// declarations are not consulted. `owned`, when given, holds the input and may be taken.
platform::Result<std::string> decodePage(std::string_view input, std::string* owned) {
  // Nothing to detect in an empty input; it decodes to an empty text.
  if (input.empty()) return std::string();
  // Most pages are plain ASCII, and charset detection is most of their run: the detector's
  // multi-byte recognisers read the whole input. Such input decodes to itself in every
  // charset the detector can name for it (it cannot name UTF-16 or UTF-32 without NUL
  // bytes or a byte order mark, nor an ISO-2022 charset without ESC; ICU's Shift_JIS
  // converter, which exchanges 0x1A, 0x1C and DEL, is kept out by leaving those bytes to
  // the detector; and it rates plain ASCII as UTF-8 above zero), so the answer cannot
  // change the text.
  // Plain ASCII is its own normal form and holds no soft hyphen.
  if (plainASCII(input)) return owned ? std::move(*owned) : std::string(input);
  bool validUTF8 = false;
  auto detected = enc::detectCharset(input, &validUTF8);
  if (!detected.ok()) return platform::Error("failed to parse input: " + detected.error().message);
  // Names that are no label of the Encoding Standard (UTF-32, the IBM charsets) fall back
  // to UTF-8.
  std::string_view encoding = enc::lookup(*detected);
  if (encoding.empty()) encoding = "UTF-8";
  if (validUTF8 && encoding == "UTF-8") {
    // Valid UTF-8 decodes to itself, less a UTF-8 byte order mark (a UTF-16 mark is no
    // valid UTF-8), so the detector's check stands for the decoder's.
    std::string text = owned ? std::move(*owned) : std::string(input);
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return enc::normalizeWithoutSoftHyphens(std::move(text));
  }
  auto text = enc::decode(input, encoding);
  if (!text.ok()) return platform::Error("failed to parse input: " + text.error().message);
  return enc::normalizeWithoutSoftHyphens(std::move(*text));
}

// Every arena of the run stays alive as long as the Article: the content may hold nodes
// of the document and of any pass copy.
std::shared_ptr<platform::html::Arena> keepArenas(const Parser& p, const Node* node) {
  auto all = std::make_shared<std::vector<std::shared_ptr<platform::html::Arena>>>(p.run.passArenas);
  all->push_back(p.run.docArena);
  platform::html::Arena* owner = node ? node->arena() : p.run.docArena.get();
  return std::shared_ptr<platform::html::Arena>(all, owner);
}

std::string metadataText(const MetadataRecord& m, const char* key) {
  auto it = m.find(key);
  return it == m.end() ? std::string() : it->second;
}

}  // namespace

platform::Result<Article> Parser::Parse(std::string_view input, const platform::url::URL* pageURL) {
  return parseText(decodePage(input, nullptr), pageURL);
}

platform::Result<Article> Parser::Parse(std::string&& input, const platform::url::URL* pageURL) {
  auto text = decodePage(input, &input);
  std::string().swap(input);  // what was not taken is decoded: the bytes are done with
  return parseText(std::move(text), pageURL);
}

platform::Result<Article> Parser::parseText(platform::Result<std::string> text, const platform::url::URL* pageURL) {
  if (!text.ok()) return text.error();
  if (options.Deadline.passed()) return platform::deadlineExceeded();
  // The document keeps the text: its strings point into it rather than copying it. The
  // decoded text is valid UTF-8 (see decodePage), so the parser need not check it again.
  platform::html::Document document =
      platform::html::parseDocumentKeepingText(std::move(*text), platform::html::InputText::ValidUTF8);
  return ParseAndMutate(std::move(document), pageURL);
}

platform::Result<Article> Parser::ParseAndMutate(platform::html::Document document, const platform::url::URL* pageURL) {
  run.doc = document.root;
  run.docArena = std::move(document.arena);
  run.documentURL = pageURL ? std::optional<platform::url::URL>(*pageURL) : std::nullopt;
  run.articleTitle.clear();
  run.articleByline.clear();
  run.attempts.clear();
  run.passArenas.clear();
  run.flagStripUnlikelys = run.flagWeightClasses = run.flagCleanConditionally = true;
  deadlineTicks_ = 0;
  deadlineHit_ = false;

  if (options.MaxElements > 0) {
    auto count = static_cast<int64_t>(platform::html::countElements(run.doc));
    if (count > options.MaxElements) {
      return platform::Error("documents too large: " + std::to_string(count) + " elements",
                             platform::ErrorKind::SizeLimit);
    }
  }

  // What the steps up to the metadata work on, from one walk (see gatherPrepLists for why
  // each list is what the step would find by itself). Bringing an image out of a noscript
  // can add any node, so the lists are gathered again after such a change.
  PrepLists lists = gatherPrepLists(run.doc);
  if (unwrapNoscriptImages(lists.imgs, lists.noscripts)) lists = gatherPrepLists(run.doc);
  // JSON-LD lives in script elements: it is read before they are removed.
  std::optional<JsonLDRecord> jsonLD;
  if (!options.SkipJSONLD) jsonLD = getJSONLD(lists.scripts);
  // Every noscript, then every script, each last to first, as removeScripts takes them.
  removeNodes(lists.noscripts);
  removeNodes(lists.scripts);
  prepDocument(lists.comments, lists.styles, lists.fonts, lists.anyBr);
  if (options.Deadline.passed()) return platform::deadlineExceeded();

  if (lists.brWithChildren) {
    auto found = sel::elementsByTags(run.doc, {Tag::Meta, Tag::Link});
    lists.metas = std::move(found[0]);
    lists.links = std::move(found[1]);
  }
  MetadataRecord metadata = getArticleMetadata(jsonLD, lists.metas, lists.links);
  run.articleTitle = metadataText(metadata, "title");
  run.articleByline = metadataText(metadata, "byline");

  run.firstPassOnDocument = true;
  Node* content = grabArticle();
  run.firstPassOnDocument = false;
  // The passes give up early once the deadline has passed; what they leave is not a result.
  if (deadlineHit_ || options.Deadline.passed()) return platform::deadlineExceeded();

  Article article;
  if (content) {
    postProcessContent(content);
    article.Node = content->firstElementChild();
  }
  article.Title = run.articleTitle;
  article.Byline = run.articleByline;
  article.Excerpt = metadataText(metadata, "excerpt");
  article.SiteName = metadataText(metadata, "siteName");
  article.Image = metadataText(metadata, "image");
  article.Favicon = metadataText(metadata, "favicon");
  article.Language = run.articleLang;
  article.PublishedTime = metadataText(metadata, "publishedTime");
  article.ModifiedTime = metadataText(metadata, "modifiedTime");
  article.arena = keepArenas(*this, article.Node);
  return article;
}

platform::Result<Article> FromReader(std::string_view input, const platform::url::URL* pageURL) {
  Parser p = NewParser();
  return p.Parse(input, pageURL);
}

platform::Result<Article> FromReader(std::string_view input, const platform::url::URL* pageURL,
                                     const platform::Deadline& deadline) {
  Parser p = NewParser();
  p.options.Deadline = deadline;
  return p.Parse(input, pageURL);
}

platform::Result<Article> FromReader(std::string&& input, const platform::url::URL* pageURL,
                                     const platform::Deadline& deadline) {
  Parser p = NewParser();
  p.options.Deadline = deadline;
  return p.Parse(std::move(input), pageURL);
}

}  // namespace lucidra

// The extraction engine's entry: the Parser (options and per-run state) and its passes.
// The passes are spread over one file per concern (preparation, metadata, scoring,
// candidate selection, content assembly, cleaning, post-processing).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <re2/re2.h>

#include "lucidra/article.h"
#include "lucidra/text_memo.h"
#include "platform/base/deadline.h"
#include "platform/base/error.h"
#include "platform/html/dom.h"
#include "platform/log/log.h"
#include "platform/url/url.h"

namespace lucidra {

using platform::html::Node;
using platform::html::Tag;

// One extraction pass that fell short. Once a longer (or an earlier equally long) attempt
// exists its content is freed and articleContent is null.
struct ParseAttempt {
  Node* articleContent = nullptr;
  int64_t textLength = 0;
};

// JSON-LD record and metadata record: text to text.
using JsonLDRecord = std::map<std::string, std::string>;
using MetadataRecord = std::map<std::string, std::string>;

// The engine's options: set before a run, only read by the passes (the logger aside, which
// a pass may stand in for while cleaning runs).
struct ParserOptions {
  int64_t MaxElements = 0;
  int64_t TopCandidateCount = 5;
  int64_t MinTextLength = 500;
  std::vector<std::string> PreservedClasses{"page"};
  bool KeepAllClasses = false;
  std::vector<std::string> ScoredTags{"section", "h2", "h3", "h4", "h5", "h6", "p", "td", "pre"};
  platform::log::Logger Logger;
  bool SkipJSONLD = false;
  std::shared_ptr<const re2::RE2> AllowedVideos;  // none: the built-in video-host pattern
  // The run deadline; extraction stops with "context deadline exceeded" once it passes.
  // None by default.
  platform::Deadline Deadline;
  // Conditional cleaning adds the measures of kept inner candidates instead of walking them
  // again (the same outcome); off only where a test compares the two.
  bool reuseKeptCandidateMeasures = true;
};

// The state of the extraction in progress: the document, what the passes found, and the
// flags the retries turn off one by one.
struct RunState {
  Node* doc = nullptr;
  std::shared_ptr<platform::html::Arena> docArena;
  std::optional<platform::url::URL> documentURL;
  std::string articleTitle;
  std::string articleByline;
  std::string articleLang;
  std::vector<ParseAttempt> attempts;
  bool flagStripUnlikelys = true;
  bool flagWeightClasses = true;
  bool flagCleanConditionally = true;
  // Arenas of the pass copies, one per pass in order, alive until the extraction ends;
  // null for a pass whose attempt lost to a longer one.
  std::vector<std::shared_ptr<platform::html::Arena>> passArenas;
  // Set by ParseAndMutate, which reads the document no more after the passes: the first
  // pass then works on the document itself (passArenas[0] is its arena) and the later ones
  // on copies built from an image of it, so that a page holds one tree, not two. A caller
  // of grabArticle leaves it false and finds its document as it was.
  bool firstPassOnDocument = false;
};

// The passes. Each says in its signature what it may touch: a static one works on the
// nodes it is given alone, a const one reads the options and the run state, and the others
// change the run state too.
class Parser {
 public:
  Parser() = default;
  explicit Parser(ParserOptions o) : options(std::move(o)) {}

  ParserOptions options;
  RunState run;

  // ---- entry points ----
  // Decodes the bytes (charset detection), parses them, runs ParseAndMutate.
  platform::Result<Article> Parse(std::string_view input, const platform::url::URL* pageURL);
  // The same, taking the page: when it needs no decoding, the document keeps it as it is
  // instead of a copy.
  platform::Result<Article> Parse(std::string&& input, const platform::url::URL* pageURL);
  // Runs the passes on a parsed document, changing it in place.
  platform::Result<Article> ParseAndMutate(platform::html::Document doc, const platform::url::URL* pageURL);

  // True once the deadline has passed (checked cheaply; every pass stops early then). Inline:
  // the walks ask once per node, and the clock is read only every so many calls.
  bool deadlinePassed() const {
    if (deadlineHit_) return true;
    if (deadlineTicks_++ % kDeadlineCheckInterval != 0) return false;
    return readDeadline();
  }

  // ---- document preparation ----
  static void unwrapNoscriptImages(Node* root);
  // The same on lists gathered beforehand; true when an image was brought into the page or
  // a detached img had children (the document changed beyond the removal of leaves).
  static bool unwrapNoscriptImages(const std::vector<Node*>& imgs, const std::vector<Node*>& noscripts);
  static void removeScripts(Node* root);
  void prepDocument();
  // The same on lists gathered beforehand (comments, styles and fonts); breaks are looked
  // for only when the document may hold any.
  void prepDocument(const std::vector<Node*>& comments, const std::vector<Node*>& styles,
                    const std::vector<Node*>& fonts, bool mayHoldBreaks);
  static void removeComments(Node* n);
  static void replaceBrs(Node* body);

  // ---- metadata and title ----
  std::optional<JsonLDRecord> getJSONLD() const;
  // The same on the document's script elements, gathered beforehand in document order.
  std::optional<JsonLDRecord> getJSONLD(const std::vector<Node*>& scripts) const;
  MetadataRecord getArticleMetadata(const std::optional<JsonLDRecord>& jsonLD) const;
  // The same on the document's meta and link elements, gathered beforehand.
  MetadataRecord getArticleMetadata(const std::optional<JsonLDRecord>& jsonLD, const std::vector<Node*>& metas,
                                    const std::vector<Node*>& links) const;
  std::string getArticleTitle() const;
  std::string getArticleFavicon() const;
  bool isValidByline(Node* n, std::string_view matchString);
  // The same from the element's "rel" and "itemprop" values and its class and id apart (for
  // a caller that has read them): no byline word holds white space, so none spans the space
  // that joins class and id in the match string, nor is changed by its collapsing.
  static bool isValidByline(std::string_view rel, std::string_view itemprop, std::string_view cls,
                            std::string_view id);
  bool headerDuplicatesTitle(Node* n) const;

  // ---- node scoring ----
  void initializeNode(Node* n);
  // The score initializeNode gives the element (its class weight and its tag's base score).
  int initialScore(Node* n);
  int getClassWeight(Node* n);
  static void setContentScore(Node* n, double score);
  static double getContentScore(Node* n);
  // The score getContentScore reads back after setContentScore(n, score): scores are stored
  // rounded to four decimals.
  static double storedScore(double score);
  static bool hasContentScore(Node* n);
  static double getLinkDensity(Node* n);
  static bool isProbablyVisible(Node* n);
  // The same from the element's "style", whether it has "hidden", its "aria-hidden" and its
  // "class" (for a caller that has read them already).
  static bool isProbablyVisible(std::string_view style, bool hidden, std::string_view ariaHidden, std::string_view cls);
  static std::string getInnerText(Node* n, bool normalize);
  static bool isWhitespace(Node* n);
  static bool isPhrasingContent(Node* n, bool deep);
  static bool hasChildBlockElement(Node* n);
  static bool hasSingleTagInsideElement(Node* n, Tag tag);
  static bool isElementWithoutContent(Node* n);
  static Node* getNextNode(Node* n, bool skip);
  static Node* removeAndGetNext(Node* n);

  // ---- candidate selection ----
  struct TopCandidateResult {
    Node* topCandidate = nullptr;
    bool created = false;  // the top candidate is a new div wrapping the body's children
  };
  TopCandidateResult selectTopCandidate(Node* root, Node* body, const platform::log::Logger& passLog);

  // ---- content assembly and retries ----
  Node* grabArticle();

  // ---- article cleaning ----
  void prepArticle(Node* content);
  static void markDataTables(Node* root);
  static std::pair<int64_t, int64_t> getRowAndColumnCount(Node* table);
  static void setLucidraDataTable(Node* n, bool isTable);
  static bool isLucidraDataTable(Node* n);
  static void fixLazyImages(Node* root);
  void clean(Node* root, Tag tag);
  bool isVideoEmbed(Node* n) const;
  void cleanHeaders(Node* root);
  static void cleanStyles(Node* n);

  // ---- conditional cleaning ----
  void cleanConditionally(Node* root, Tag tag);

  // ---- post-processing ----
  void postProcessContent(Node* root);
  void fixRelativeURIs(Node* root);
  void simplifyNestedElements(Node* root);
  void cleanClasses(Node* n);
  static void clearLucidraAttr(Node* n);

 private:
  // Parses the decoded text (or passes its decoding error on) and runs ParseAndMutate.
  platform::Result<Article> parseText(platform::Result<std::string> text, const platform::url::URL* pageURL);

  // Class weights of the raw "class" and "id" values seen in this extraction.
  TextMemo classWeights_, idWeights_;

  // The deadline test's own bookkeeping (a query that reads the clock only now and then).
  static constexpr uint32_t kDeadlineCheckInterval = 256;  // the test sits in loops over nodes
  bool readDeadline() const;
  mutable uint32_t deadlineTicks_ = 0;  // calls since the clock was last read
  mutable bool deadlineHit_ = false;
};

// A Parser with the default options (a logger that discards every record).
Parser NewParser();

// The front end's entry: a fresh Parser runs Parse. pageURL may be null.
platform::Result<Article> FromReader(std::string_view input, const platform::url::URL* pageURL);
// The same under a run deadline: the extraction stops with "context deadline exceeded"
// once it passes.
platform::Result<Article> FromReader(std::string_view input, const platform::url::URL* pageURL,
                                     const platform::Deadline& deadline);
// The same, taking the page's bytes (no copy of a page that needs no decoding).
platform::Result<Article> FromReader(std::string&& input, const platform::url::URL* pageURL,
                                     const platform::Deadline& deadline);

// toAbsoluteURI: the resolution rule for references (base may be null).
std::string toAbsoluteURI(std::string_view ref, const platform::url::URL* base);

}  // namespace lucidra

// The engine's patterns, each compiled once on first use and shared read-only.
#include <cstdio>
#include <cstdlib>

#include "lucidra/patterns/patterns.h"

namespace lucidra::patterns {

namespace {

// Only error logging is turned off, because get prints the failure itself and then aborts.
re2::RE2::Options utf8Options() {
  re2::RE2::Options o;  // UTF-8, leftmost-first, "." stops at a line feed
  o.set_log_errors(false);
  return o;
}

}  // namespace

// std::call_once runs the compile once, even when several threads call get first together. Every
// later call returns that same object.
const re2::RE2& LazyPattern::get() const {
  std::call_once(once_, [this] {
    re_ = std::make_unique<re2::RE2>(text_, utf8Options());
    // The texts are fixed; a pattern that does not compile is a programming error.
    if (!re_->ok()) {
      // The message gives the pattern text and RE2's error. abort then ends the process, so get
      // never returns a pattern that failed to compile.
      std::fprintf(stderr, "lucidra: pattern %s does not compile: %s\n", text_, re_->error().c_str());
      std::abort();
    }
  });
  return *re_;
}

// Each member keeps its text here and compiles it on its first get. A leading (?i) makes a pattern
// case-insensitive. In articleType, "^" binds only to the first alternative and "$" only to the
// last.
Patterns::Patterns()
    : videoHost(R"re((?i)//(www\.)?((dailymotion|youtube|youtube-nocookie|player\.vimeo|v\.qq|bilibili|live\.bilibili)\.com|(archive|upload\.wikimedia)\.org|player\.twitch\.tv))re"),
      nonWordRun(R"re((?i)\W+)re"),
      metaProperty(R"re((?i)\s*(dc|dcterm|og|article|twitter)\s*:\s*(author|creator|description|title|site_name|published_time|modified_time|image\S*)\s*)re"),
      metaName(R"re((?i)^\s*(?:(dc|dcterm|article|og|twitter|parsely|weibo:(article|webpage))\s*[-\.:]\s*)?(author|creator|pub-date|description|title|site_name|published_time|modified_time|image)\s*$)re"),
      titleSeparator(R"re((?i) [\|\-–—\\/>»] )re"),
      hierarchicalSeparator(R"re((?i) [\\/>»] )re"),
      headBeforeLastSeparator(R"re((?i)(.*)[\|\-–—\\/>»] .*)re"),
      tailAfterFirstSeparator(R"re((?i)[^\|\-–—\\/>»]*[\|\-–—\\/>»](.*))re"),
      separatorRun(R"re((?i)[\|\-–—\\/>»]+)re"),
      displayNone(R"re((?i)display\s*:\s*none)re"),
      visibilityHidden(R"re((?i)visibility\s*:\s*hidden)re"),
      sentenceEnd(R"re((?i)\.( |$))re"),
      share(R"re((?i)(\b|_)(share|sharedaddy)(\b|_))re"),
      squareSize(R"re((?i)(\d+)x(\d+))re"),
      srcsetHint(R"re((?i)\.(jpg|jpeg|png|webp)\s+\d)re"),
      srcHint(R"re((?i)^\s*\S+\.(jpg|jpeg|png|webp)\S*\s*$)re"),
      imageExtension(R"re((?i)\.(jpg|jpeg|png|webp))re"),
      srcsetCandidate(R"re((?i)(\S+)(\s+[\d.]+[xw])?(\s*(?:,|$)))re"),
      dataURI(R"re((?i)^data:\s*([^\s;,]+)\s*;\s*base64\s*,)re"),
      articleType(R"re((?i)^Article|AdvertiserContentArticle|NewsArticle|AnalysisNewsArticle|AskPublicNewsArticle|BackgroundNewsArticle|OpinionNewsArticle|ReportageNewsArticle|ReviewNewsArticle|Report|SatiricalArticle|ScholarlyArticle|MedicalScholarlyArticle|SocialMediaPosting|BlogPosting|LiveBlogPosting|DiscussionForumPosting|TechArticle|APIReference$)re"),
      cdataWrapper(R"re(^\s*<!\[CDATA\[|\]\]>\s*$)re"),
      schemaContext(R"re((?i)^https?://schema\.org/?$)re"),
      adLabel(R"re((?i)^(ad(vertising|vertisement)?|pub(licité)?|werb(ung)?|广告|Реклама|Anuncio)$)re"),
      loadingLabel(R"re((?i)^((loading|正在加载|Загрузка|chargement|cargando)(…|\.\.\.)?)$)re") {}

// A function-local static is built on the first call; the language makes concurrent first calls
// wait for that one construction, and all callers then share it read-only.
const Patterns& compiled() {
  static const Patterns patterns;
  return patterns;
}

}  // namespace lucidra::patterns

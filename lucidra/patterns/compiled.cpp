// The engine's compiled patterns, built once (in this order) and shared read-only.
#include <cstdio>
#include <cstdlib>

#include "lucidra/patterns/patterns.h"

namespace lucidra::patterns {

namespace {

re2::RE2::Options utf8Options() {
  re2::RE2::Options o;  // UTF-8, leftmost-first, "." stops at a line feed
  o.set_log_errors(false);
  return o;
}

}  // namespace

Patterns::Patterns()
    : videoHost(R"re((?i)//(www\.)?((dailymotion|youtube|youtube-nocookie|player\.vimeo|v\.qq|bilibili|live\.bilibili)\.com|(archive|upload\.wikimedia)\.org|player\.twitch\.tv))re",
                utf8Options()),
      nonWordRun(R"re((?i)\W+)re", utf8Options()),
      metaProperty(R"re((?i)\s*(dc|dcterm|og|article|twitter)\s*:\s*(author|creator|description|title|site_name|published_time|modified_time|image\S*)\s*)re",
                   utf8Options()),
      metaName(R"re((?i)^\s*(?:(dc|dcterm|article|og|twitter|parsely|weibo:(article|webpage))\s*[-\.:]\s*)?(author|creator|pub-date|description|title|site_name|published_time|modified_time|image)\s*$)re",
               utf8Options()),
      titleSeparator(R"re((?i) [\|\-–—\\/>»] )re", utf8Options()),
      hierarchicalSeparator(R"re((?i) [\\/>»] )re", utf8Options()),
      headBeforeLastSeparator(R"re((?i)(.*)[\|\-–—\\/>»] .*)re", utf8Options()),
      tailAfterFirstSeparator(R"re((?i)[^\|\-–—\\/>»]*[\|\-–—\\/>»](.*))re", utf8Options()),
      separatorRun(R"re((?i)[\|\-–—\\/>»]+)re", utf8Options()),
      displayNone(R"re((?i)display\s*:\s*none)re", utf8Options()),
      visibilityHidden(R"re((?i)visibility\s*:\s*hidden)re", utf8Options()),
      sentenceEnd(R"re((?i)\.( |$))re", utf8Options()),
      share(R"re((?i)(\b|_)(share|sharedaddy)(\b|_))re", utf8Options()),
      squareSize(R"re((?i)(\d+)x(\d+))re", utf8Options()),
      srcsetHint(R"re((?i)\.(jpg|jpeg|png|webp)\s+\d)re", utf8Options()),
      srcHint(R"re((?i)^\s*\S+\.(jpg|jpeg|png|webp)\S*\s*$)re", utf8Options()),
      imageExtension(R"re((?i)\.(jpg|jpeg|png|webp))re", utf8Options()),
      srcsetCandidate(R"re((?i)(\S+)(\s+[\d.]+[xw])?(\s*(?:,|$)))re", utf8Options()),
      dataURI(R"re((?i)^data:\s*([^\s;,]+)\s*;\s*base64\s*,)re", utf8Options()),
      articleType(R"re((?i)^Article|AdvertiserContentArticle|NewsArticle|AnalysisNewsArticle|AskPublicNewsArticle|BackgroundNewsArticle|OpinionNewsArticle|ReportageNewsArticle|ReviewNewsArticle|Report|SatiricalArticle|ScholarlyArticle|MedicalScholarlyArticle|SocialMediaPosting|BlogPosting|LiveBlogPosting|DiscussionForumPosting|TechArticle|APIReference$)re",
                  utf8Options()),
      cdataWrapper(R"re(^\s*<!\[CDATA\[|\]\]>\s*$)re", utf8Options()),
      schemaContext(R"re((?i)^https?://schema\.org/?$)re", utf8Options()),
      adLabel(R"re((?i)^(ad(vertising|vertisement)?|pub(licité)?|werb(ung)?|广告|Реклама|Anuncio)$)re",
              utf8Options()),
      loadingLabel(R"re((?i)^((loading|正在加载|Загрузка|chargement|cargando)(…|\.\.\.)?)$)re",
                   utf8Options()) {
  // The texts are fixed; a pattern that does not compile is a programming error.
  for (const re2::RE2* re :
       {&videoHost, &nonWordRun, &metaProperty, &metaName, &titleSeparator, &hierarchicalSeparator,
        &headBeforeLastSeparator, &tailAfterFirstSeparator, &separatorRun, &displayNone,
        &visibilityHidden, &sentenceEnd, &share, &squareSize, &srcsetHint, &srcHint,
        &imageExtension, &srcsetCandidate, &dataURI, &articleType, &cdataWrapper, &schemaContext,
        &adLabel, &loadingLabel}) {
    if (!re->ok()) {
      std::fprintf(stderr, "lucidra: pattern %s does not compile: %s\n", re->pattern().c_str(),
                   re->error().c_str());
      std::abort();
    }
  }
}

const Patterns& compiled() {
  static const Patterns patterns;
  return patterns;
}

}  // namespace lucidra::patterns

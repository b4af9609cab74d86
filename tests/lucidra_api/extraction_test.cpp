// The lower-level entry: one run, renderings on demand into the caller's writer.
#include <gtest/gtest.h>
#include <lucidra/lucidra.h>

#include <string>
#include <vector>

#include "pages.h"

namespace {

using lucidra::ErrorKind;
using namespace lucidra_api_test;

// Runs the same page and URL through both entries: the one-shot extract and a kept Extraction. The
// metadata and both renderings must match exactly.
TEST(Extraction, RendersWhatTheOneCallReturns) {
  lucidra::Extraction e = lucidra::Extraction::run(articlePage(), "https://example.org/news/1");
  ASSERT_FALSE(e.error()) << e.error().message;
  ASSERT_TRUE(e.hasArticle());
  lucidra::Extracted a = lucidra::extract(articlePage(), "https://example.org/news/1");
  EXPECT_EQ(e.metadata().Title, a.metadata.Title);
  EXPECT_EQ(e.url(), "https://example.org/news/1");

  std::string html, text;
  int pieces = 0;
  // A falsy Error means success. The writer returns true to accept each piece it is given.
  // Counting the pieces shows the HTML reaches the writer in one or more calls rather than as a
  // returned string.
  EXPECT_FALSE(e.renderHTML([&](std::string_view p) { html.append(p); ++pieces; return true; }));
  EXPECT_FALSE(e.renderText([&](std::string_view p) { text.append(p); return true; }));
  EXPECT_EQ(html, a.html);
  EXPECT_EQ(text, a.text);
  EXPECT_GE(pieces, 1);

  // A second rendering of the same run gives the same bytes.
  std::string again;
  // Rendering does not use up the run. A second pass over the same Extraction must give
  // byte-identical HTML.
  e.renderHTML([&](std::string_view p) { again.append(p); return true; });
  EXPECT_EQ(again, html);
}

// A writer that returns false must end the rendering with WriteFailed. Both renderers are checked.
TEST(Extraction, WriterThatRefusesStopsTheRendering) {
  lucidra::Extraction e = lucidra::Extraction::run(articlePage(), "https://example.org/");
  int calls = 0;
  lucidra::Error err = e.renderHTML([&](std::string_view) { ++calls; return false; });
  EXPECT_EQ(err.kind, ErrorKind::WriteFailed);
  // Exactly one call shows that the first refusal stops the rendering; no later piece is offered.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(e.renderText([](std::string_view) { return false; }).kind, ErrorKind::WriteFailed);
}

// The page has a title but an empty body. Metadata is still filled, while both renderers refuse to
// write.
TEST(Extraction, WithoutArticleRendersNothing) {
  lucidra::Extraction e = lucidra::Extraction::run(emptyPage(), "https://example.org/");
  EXPECT_FALSE(e.error());  // the engine ran to its end; the page just holds no article
  EXPECT_FALSE(e.hasArticle());
  EXPECT_EQ(e.metadata().Title, "Nothing here");
  bool wrote = false;
  for (bool text : {false, true}) {
    lucidra::Writer w = [&](std::string_view) { wrote = true; return true; };
    // Both renderers report the same NoArticle kind and message. Because the shared flag stays
    // false, the writer is never called for either of them.
    lucidra::Error err = text ? e.renderText(w) : e.renderHTML(w);
    EXPECT_EQ(err.kind, ErrorKind::NoArticle);
    EXPECT_EQ(err.message, "the Node field is nil");
  }
  EXPECT_FALSE(wrote);
}

// Each page string is moved into run and destroyed at the end of its loop pass. Growing the vector
// also moves the earlier Extractions. A later rendering therefore needs each Extraction to carry
// its own tree.
TEST(Extraction, OutlivesItsInputAndMovesWithItsTree) {
  std::vector<lucidra::Extraction> kept;
  for (int i = 0; i < 3; ++i) {
    std::string page = articlePage();
    kept.push_back(lucidra::Extraction::run(std::move(page), "https://example.org/"));
  }
  lucidra::Extraction moved = std::move(kept[1]);
  std::string text;
  EXPECT_FALSE(moved.renderText([&](std::string_view p) { text.append(p); return true; }));
  // rfind with start 0 returning 0 is a prefix test. The text must open with the article's first
  // paragraph, so the nav links before it are gone.
  EXPECT_EQ(text.rfind("The old footbridge", 0), 0u);
}

}  // namespace

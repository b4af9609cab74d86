// renderArticle: the output budget and the emptiness test.
#include <gtest/gtest.h>

#include "app/render_article.h"
#include "platform/html/dom.h"

namespace {

namespace html = platform::html;

// The arena is shared with the article, so the nodes built in it stay alive as long as either of
// them holds it.
struct Built {
  std::shared_ptr<html::Arena> arena = std::make_shared<html::Arena>();
  lucidra::Article article;
};

// An Article whose Node is <p> holding one text.
Built paragraph(const std::string& text) {
  Built b;
  html::Node* p = html::createElement(*b.arena, "p");
  html::appendChild(p, html::createText(*b.arena, text));
  b.article.Node = p;
  b.article.arena = b.arena;
  return b;
}

// HTML output is the exact serialisation, spaces included, while the text form is only checked to
// contain the word.
TEST(RenderArticle, HtmlAndTextKeepSurroundingWhiteSpace) {
  Built b = paragraph("  Hello  ");
  EXPECT_EQ(app::renderArticle(false, b.article).value(), "<p>  Hello  </p>");
  auto text = app::renderArticle(true, b.article);
  ASSERT_TRUE(text.ok());
  EXPECT_NE(text->find("Hello"), std::string::npos);
}

// The paragraph holds only white space of several kinds. As text it counts as empty, but the HTML
// form still has its tags and passes.
TEST(RenderArticle, WhiteSpaceOnlyAndMissingNodeFail) {
  Built blank = paragraph(" \n\xC2\xA0 ");
  auto text = app::renderArticle(true, blank.article);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().message, "extracted article is empty");
  EXPECT_TRUE(app::renderArticle(false, blank.article).ok()) << "the tags are not white space";

  // A default Article has no Node, and that fails in both modes before any output is built.
  lucidra::Article none;
  for (bool plain : {false, true}) {
    auto r = app::renderArticle(plain, none);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "rendering article: the Node field is nil");
  }
}

// The tags take 7 bytes, so 33554425 letters serialise to exactly the limit and pass, and one
// letter more fails.
TEST(RenderArticle, OutputBudgetAtTheLimitAndOneByteOver) {
  const size_t limit = 33554432;
  const size_t tags = std::string("<p></p>").size();
  Built exact = paragraph(std::string(limit - tags, 'a'));
  auto ok = app::renderArticle(false, exact.article);
  ASSERT_TRUE(ok.ok()) << ok.error().message;
  EXPECT_EQ(ok->size(), limit);

  Built over = paragraph(std::string(limit - tags + 1, 'a'));
  for (bool plain : {false}) {
    auto r = app::renderArticle(plain, over.article);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "rendering article: extracted output exceeds size limit");
  }
  // Plain text carries no tags, so the letters alone must go over the limit by one byte.
  Built textOver = paragraph(std::string(limit + 1, 'a'));
  auto r = app::renderArticle(true, textOver.article);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "rendering article: extracted output exceeds size limit");
}

}  // namespace

// Reading back a batch's output for --resume: inputs with quotes and backslashes, inputs
// listed twice, and a last line cut short.
#include <gtest/gtest.h>

#include "cli/article_json.h"
#include "cli/batch_resume.h"
#include "tests/support/peers.h"

namespace {

// Three whole lines are written, with a.html twice, followed by a line cut short, as a kill during
// a write would leave it.
TEST(Resume, FindsEveryFinishedPageAndCutsAnUnfinishedLine) {
  qae_test::TempDir dir;
  const std::string odd = "dir/quo\"te\\back\tslash.html";
  std::string text;
  cli::appendErrorLine(text, "a.html", "open a.html: no such file or directory");
  cli::appendErrorLine(text, odd, "x");
  cli::appendErrorLine(text, "a.html", "again");
  // This marks the end of the last whole line; pagesAlreadyDone must truncate the file back to
  // this length.
  const size_t complete = text.size();
  text += "{\"input\":\"b.html\",\"url\":\"https://exa";
  dir.write("out.jsonl", text);

  auto done = cli::pagesAlreadyDone(dir.file("out.jsonl"));
  ASSERT_TRUE(done.ok()) << done.error().message;
  EXPECT_EQ(done->size(), 2u);
  // Keys are inputs in their JSON-encoded form, so the quote, backslash and tab in odd still
  // match; the value counts lines, hence 2 for a.html.
  EXPECT_EQ(done->at(cli::encodedInput("a.html")), 2u);
  EXPECT_EQ(done->at(cli::encodedInput(odd)), 1u);
  EXPECT_EQ(done->count(cli::encodedInput("b.html")), 0u);
  EXPECT_EQ(qae_test::readFile(dir.file("out.jsonl")), text.substr(0, complete));

  // A missing output file is not an error: it just means no pages are done.
  auto none = cli::pagesAlreadyDone(dir.file("absent.jsonl"));
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
}

}  // namespace

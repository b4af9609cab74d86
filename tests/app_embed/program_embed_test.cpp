// -b and -t -b through the built program, with images on a local HTTP server.
#include <gtest/gtest.h>

#include <string>

#include "platform/base64/base64.h"
#include "tests/app_cli/program.h"
#include "tests/support/peers.h"

namespace {

using qae_cli::htmlConfig;
using qae_cli::Outcome;
using qae_cli::runProgram;

// The paragraph is repeated four times around the picture, so the article has text besides the
// image.
const std::string kParagraph =
    "<p>The harbour wall was repaired over the winter, and the fishing boats returned in spring, "
    "with the market stalls lining the quay again, as they had for a hundred years.</p>";

// An article page with one picture whose img is at `src` (already escaped for HTML).
std::string pageWithImage(const std::string& src) {
  // The picture carries a source and a srcset, so the tests can see whether embedding removed
  // them.
  return "<html><head><title>Harbour notes</title></head><body><div class=\"content\">" + kParagraph + kParagraph +
         "<p><picture><source srcset=\"wide.webp\"><img src=\"" + src + "\" srcset=\"big.png 2x\"></picture></p>" +
         kParagraph + kParagraph + "</div></body></html>";
}

// Unlike the embedder suite, each test here starts its own server, so requests() counts only that
// test's traffic.
class ProgramEmbed : public testing::Test {
 protected:
  void SetUp() override {
    // The PNG signature followed by 300 filler bytes.
    png_ = "\x89PNG\r\n\x1A\n" + std::string(300, 'q');
    dir_.write("i.png", png_);
  }
  std::string imageURL(const std::string& sep) const {
    // The image is served as octet-stream, so the program must sniff its bytes. sep is "&amp;"
    // when the URL is written into HTML.
    return server_.url("/i.png?file=" + dir_.file("i.png") + sep + "ctype=application/octet-stream");
  }

  qae_test::HttpTestServer server_;
  qae_test::TempDir dir_;
  std::string png_;
};

TEST_F(ProgramEmbed, EmbedsImagesIntoACompleteDocument) {
  // The page comes from the configuration on standard input, so the server sees only the image
  // request. The URL argument gives the page its address.
  Outcome o = runProgram({"-b", server_.url("/page")}, htmlConfig(pageWithImage(imageURL("&amp;"))));
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  // The output begins with the wrapping document and the engine's first page div, and ends with
  // the closing tags.
  EXPECT_EQ(o.out.rfind("<html><head></head><body><div id=\"lucidra-page-1\" class=\"page\">", 0), 0u) << o.out;
  EXPECT_EQ(o.out.substr(o.out.size() - 14), "</body></html>");
  EXPECT_NE(o.out.find("src=\"data:image/png;base64," + platform::base64::encode(png_) + "\""), std::string::npos);
  EXPECT_EQ(o.out.find("srcset"), std::string::npos);
  EXPECT_EQ(o.out.find("<source"), std::string::npos);
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(ProgramEmbed, FetchedPageWithRelativeImage) {
  // The page itself comes from the server; its relative src is made absolute by the engine.
  std::string relative = "/i.png?file=" + dir_.file("i.png") + "&amp;ctype=application/octet-stream";
  std::string page = pageWithImage(relative);
  dir_.write("page.html", page);
  // With empty standard input the page itself is fetched from the server. "-t=false" checks that
  // an explicit false keeps HTML output.
  Outcome o = runProgram({"-t=false", "-b", server_.url("/page?file=" + dir_.file("page.html"))}, "");
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("data:image/png;base64,"), std::string::npos) << o.out;
  EXPECT_EQ(server_.requests().size(), 2u);  // the page, then the image
}

TEST_F(ProgramEmbed, PlainTextIgnoresEmbedding) {
  // With -t the output is plain text starting at the first paragraph, and -b fetches nothing.
  Outcome o = runProgram({"-t", "-b", server_.url("/page")}, htmlConfig(pageWithImage(imageURL("&amp;"))));
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out.rfind("The harbour wall was repaired", 0), 0u) << o.out;
  EXPECT_EQ(o.out.find('<'), std::string::npos);
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(ProgramEmbed, UnembeddableImageKeepsItsAddress) {
  // The 404 leaves the image unembedded. Its src keeps the escaped "&amp;" in the output, and the
  // picture keeps its source.
  std::string html = pageWithImage(server_.url("/missing.png?status=404&amp;ctype=image/png"));
  Outcome o = runProgram({"-b", server_.url("/page")}, htmlConfig(html));
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("src=\"" + server_.url("/missing.png?status=404&amp;ctype=image/png") + "\""),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("<source srcset="), std::string::npos) << o.out;
}

}  // namespace

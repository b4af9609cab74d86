// The engine's run behind the public Extraction: input checks, the run, its metadata, and
// the Article kept (with its tree) for rendering.
#include "lucidra/extraction.h"

#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include "lucidra/api/engine_options.h"
#include "lucidra/api/field_count.h"
#include "lucidra/article.h"
#include "lucidra/parser.h"
#include "platform/base/sink.h"
#include "platform/url/url.h"

namespace lucidra {

struct Extraction::State {
  Error error;
  std::string url;
  Metadata metadata;
  Article article;

  // Runs the engine and fills the state; the checks come first, so a refused page costs
  // nothing.
  void run(std::string html, const Options& options);
};

namespace {

Error failure(ErrorKind kind, std::string message) { return Error{kind, std::move(message)}; }

// The program's rule for the page URL: absolute http or https with a host name.
std::optional<platform::url::URL> pageURL(std::string_view text) {
  auto u = platform::url::parse(text);
  if (!u.ok() || u->hostname().empty() || (u->scheme != "http" && u->scheme != "https")) return std::nullopt;
  return std::move(u).value();
}

// An engine failure with the kind a caller branches on and the program's text for it.
Error engineFailure(const platform::Error& e) {
  if (e.is(platform::ErrorKind::DeadlineExceeded)) return failure(ErrorKind::DeadlinePassed, e.message);
  std::string message = "extracting article: " + e.message;
  if (e.is(platform::ErrorKind::SizeLimit)) return failure(ErrorKind::TooLarge, std::move(message));
  return failure(ErrorKind::InvalidInput, std::move(message));
}

// Article holds the metadata fields and, beside them, the content node and its arena.
static_assert(api::fieldCount<Metadata>() == api::fieldCount<Article>() - 2,
              "a metadata field was added on one side only: add it to both and copy it in metadataOf");

Metadata metadataOf(const Article& a) {
  return Metadata{a.Title,    a.Byline,   a.Excerpt,       a.SiteName,    a.Image,
                  a.Favicon, a.Language, a.PublishedTime, a.ModifiedTime};
}

// The caller's writer as a sink for the engine's renderers.
class WriterSink : public platform::Sink {
 public:
  explicit WriterSink(const Writer& out) : out_(out) {}
  platform::Status write(std::string_view bytes) override {
    if (out_(bytes)) return {};
    refused_ = true;
    return platform::Error("writer refused the rendering");
  }
  bool refused() const { return refused_; }

 private:
  const Writer& out_;
  bool refused_ = false;
};

Error renderWith(const Article& article, const Writer& out, bool text) {
  if (!article.Node) return failure(ErrorKind::NoArticle, "the Node field is nil");
  WriterSink sink(out);
  platform::Status st;
  try {
    st = text ? article.RenderText(sink) : article.RenderHTML(sink);
  } catch (const std::bad_alloc&) {
    return failure(ErrorKind::OutOfMemory, "out of memory");
  }
  if (st.ok()) return {};
  if (sink.refused()) return failure(ErrorKind::WriteFailed, st.error().message);
  if (st.error().is(platform::ErrorKind::SizeLimit)) return failure(ErrorKind::TooLarge, st.error().message);
  return failure(ErrorKind::InvalidInput, st.error().message);
}

}  // namespace

void Extraction::State::run(std::string html, const Options& options) {
  std::optional<platform::url::URL> pageURLParsed;
  if (!url.empty()) {
    pageURLParsed = pageURL(url);
    if (!pageURLParsed) {
      error = failure(ErrorKind::InvalidInput, "invalid URL: expected an absolute HTTP or HTTPS URL");
      return;
    }
  }
  if (options.maxInputBytes > 0 && static_cast<int64_t>(html.size()) > options.maxInputBytes) {
    error = failure(ErrorKind::TooLarge, "supplied HTML exceeds " + std::to_string(options.maxInputBytes) + " bytes");
    return;
  }
  auto parser = api::parserFor(options);
  if (!parser.ok()) {
    error = failure(ErrorKind::InvalidInput, parser.error().message);
    return;
  }
  auto result = parser->Parse(std::move(html), pageURLParsed ? &*pageURLParsed : nullptr);
  if (!result.ok()) {
    error = engineFailure(result.error());
    return;
  }
  metadata = metadataOf(*result);
  article = std::move(result).value();
}

Extraction::Extraction(std::unique_ptr<State> state) : state_(std::move(state)) {}
Extraction::Extraction(Extraction&&) noexcept = default;
Extraction& Extraction::operator=(Extraction&&) noexcept = default;
Extraction::~Extraction() = default;

Extraction Extraction::run(std::string html, std::string_view url, const Options& options) {
  auto s = std::make_unique<State>();
  s->url = std::string(url);
  try {
    s->run(std::move(html), options);
  } catch (const std::bad_alloc&) {
    s->article = Article{};
    s->error = failure(ErrorKind::OutOfMemory, "out of memory");
  } catch (const std::length_error&) {
    s->article = Article{};
    s->error = failure(ErrorKind::OutOfMemory, "out of memory");
  }
  return Extraction(std::move(s));
}

const Error& Extraction::error() const { return state_->error; }
const std::string& Extraction::url() const { return state_->url; }
const Metadata& Extraction::metadata() const { return state_->metadata; }
bool Extraction::hasArticle() const { return state_->article.Node != nullptr; }

Error Extraction::renderHTML(const Writer& out) const { return renderWith(state_->article, out, false); }
Error Extraction::renderText(const Writer& out) const { return renderWith(state_->article, out, true); }

}  // namespace lucidra

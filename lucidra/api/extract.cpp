// The one call: the engine's run, then its renderings held to the program's output rules
// (the output budget, the emptiness test, the last look at the deadline), so that a caller
// gets what the program would print, or the program's error line.
#include "lucidra/extract.h"

#include <chrono>
#include <utility>

#include "lucidra/extraction.h"
#include "platform/text/space.h"

namespace lucidra {
namespace {

// One rendering into a string under the output budget, failing with the program's texts.
Error renderInto(const Extraction& e, bool text, int64_t budget, std::string& out) {
  bool over = false;
  Writer w = [&](std::string_view piece) {
    if (budget > 0 && static_cast<int64_t>(out.size() + piece.size()) > budget) {
      over = true;
      return false;
    }
    out.append(piece);
    return true;
  };
  Error err = text ? e.renderText(w) : e.renderHTML(w);
  if (over) return Error{ErrorKind::TooLarge, "rendering article: extracted output exceeds size limit"};
  if (err) err.message = "rendering article: " + err.message;
  return err;
}

bool blank(const std::string& s) { return platform::text::trimUnicodeSpace(s).empty(); }

Error renderAll(const Extraction& e, const Options& options, Extracted& r) {
  if (options.renderHTML) {
    if (Error err = renderInto(e, false, options.maxOutputBytes, r.html)) return err;
    if (blank(r.html)) return Error{ErrorKind::NoArticle, "extracted article is empty"};
  }
  if (options.renderText) {
    if (Error err = renderInto(e, true, options.maxOutputBytes, r.text)) return err;
    if (blank(r.text)) {
      // The program prints nothing here; with the HTML beside it the article still stands.
      r.text.clear();
      if (!options.renderHTML) return Error{ErrorKind::NoArticle, "extracted article is empty"};
    }
  }
  return {};
}

}  // namespace

Extracted extract(std::string html, std::string_view url, const Options& options) {
  Extraction e = Extraction::run(std::move(html), url, options);
  Extracted r;
  r.url = e.url();
  r.metadata = e.metadata();
  r.error = e.error();
  if (r.error) return r;
  r.error = renderAll(e, options, r);
  // Rendering does not watch the deadline; this look bounds it, as in the program.
  if (!r.error && options.deadline && std::chrono::steady_clock::now() >= *options.deadline)
    r.error = Error{ErrorKind::DeadlinePassed, "context deadline exceeded"};
  if (r.error) {
    r.html.clear();
    r.text.clear();
  }
  return r;
}

}  // namespace lucidra

// The lower-level entry: the engine's run and its renderings apart, for callers that
// render into their own writers, render only on demand, or keep the result for later.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "lucidra/error.h"
#include "lucidra/metadata.h"
#include "lucidra/options.h"

namespace lucidra {

// Receives a rendering piece by piece; returning false stops it with WriteFailed.
using Writer = std::function<bool(std::string_view piece)>;

class Extraction {
 public:
  // Runs the engine on one page (see lucidra::extract for html and url). Rendering options
  // and maxOutputBytes do not apply here. Never throws.
  static Extraction run(std::string html, std::string_view url, const Options& options = {});

  // A moved-from Extraction may only be assigned to or destroyed.
  Extraction(Extraction&&) noexcept;
  Extraction& operator=(Extraction&&) noexcept;
  ~Extraction();

  // Kind None when the engine ran to its end, with or without an article.
  const Error& error() const;
  const std::string& url() const;
  const Metadata& metadata() const;
  // Whether the engine found an article element.
  bool hasArticle() const;

  // Write the article element with its subtree as HTML, or its plain text in one piece.
  // Without an article: NoArticle, "the Node field is nil", and nothing written.
  Error renderHTML(const Writer& out) const;
  Error renderText(const Writer& out) const;

 private:
  struct State;
  explicit Extraction(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace lucidra

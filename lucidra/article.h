// The engine's result: the article content node and the page's metadata.
#pragma once

#include <memory>
#include <string>

#include "platform/base/error.h"
#include "platform/base/sink.h"
#include "platform/html/dom.h"

namespace lucidra {

struct Article {
  // The page element (the first element child of the chosen content container), or none.
  platform::html::Node* Node = nullptr;
  std::string Title;
  std::string Byline;
  std::string Excerpt;
  std::string SiteName;
  std::string Image;
  std::string Favicon;
  std::string Language;
  std::string PublishedTime;
  std::string ModifiedTime;

  // Keeps the storage of Node (and of everything it references) alive.
  std::shared_ptr<platform::html::Arena> arena;

  // Writes Node itself, with its whole subtree, as HTML. "the Node field is nil" without Node.
  platform::Status RenderHTML(platform::Sink& w) const;
  // Writes the plain-text rendering of Node in one write. "the Node field is nil" without Node.
  platform::Status RenderText(platform::Sink& w) const;
};

}  // namespace lucidra

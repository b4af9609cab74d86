// Document preparation: images back from noscript, scripts, comments and styles out,
// runs of line breaks to paragraphs, fonts to spans.
#include <string>
#include <string_view>
#include <vector>

#include "lucidra/parser.h"
#include "lucidra/patterns/patterns.h"
#include "lucidra/selection_helpers.h"
#include "lucidra/traverse.h"
#include "platform/html/parser.h"

namespace lucidra {

using platform::html::detach;
using platform::html::nextInTree;
using platform::html::nextSkippingChildren;
using platform::html::replaceChild;

namespace {

bool mentionsImage(std::string_view value) { return patterns::HasImageExtension(value); }

// An image keeps its place when some attribute could give it a source.
bool hasImageSource(const Node* img) {
  for (const auto& a : img->attrs()) {
    if (a.key == "src" || a.key == "srcset" || a.key == "data-src" || a.key == "data-srcset" ||
        mentionsImage(a.value))
      return true;
  }
  return false;
}

// The placeholder's sources move onto the real image; where the real image already has a
// different value under the key, the placeholder's value is kept as "data-old-<key>".
void carrySources(const Node* oldImg, Node* newImg) {
  for (const auto& a : oldImg->attrs()) {
    if (a.value.empty()) continue;
    if (a.key != "src" && a.key != "srcset" && !mentionsImage(a.value)) continue;
    const auto* existing = newImg->findAttr(a.key);
    if (existing && existing->value == a.value) continue;
    std::string target = existing ? "data-old-" + std::string(a.key) : std::string(a.key);
    newImg->setAttr(target, a.value);
  }
}

// Whether parsing the markup can make an image at all: only an "img" or "image" start
// tag does, so the text must hold '<' followed by "im" in some ASCII case.
bool mayHoldImageTag(std::string_view markup) {
  for (size_t at = markup.find('<'); at != std::string_view::npos && at + 2 < markup.size();
       at = markup.find('<', at + 1)) {
    if ((markup[at + 1] | 0x20) == 'i' && (markup[at + 2] | 0x20) == 'm') return true;
  }
  return false;
}

// One noscript: when its markup is a single image, bring the image into the page. True
// when it did.
bool unwrapOneNoscript(Node* noscript) {
  Node* parent = noscript->parent;
  if (!parent) return false;
  std::string markup = platform::html::textContent(noscript);
  if (!mayHoldImageTag(markup)) return false;
  Node* fragmentDoc = platform::html::parseDocumentInto(markup, *noscript->arena());
  Node* body = getElementByTagName(fragmentDoc, Tag::Body);
  if (!body || !isSingleImage(body)) return false;

  Node* prev = noscript->prevElementSibling();
  if (prev && isSingleImage(prev)) {
    // A placeholder image followed by its noscript: the real image takes its place.
    Node* oldImg = prev->is(Tag::Img) ? prev : getElementByTagName(prev, Tag::Img);
    Node* newImg = getElementByTagName(body, Tag::Img);
    carrySources(oldImg, newImg);
    replaceChild(parent, body->firstElementChild(), prev);
    return true;
  }
  Node* first = body->firstElementChild();
  Node* img = first->is(Tag::Img) ? first : getElementByTagName(first, Tag::Img);
  if (img->attr("width") == "1" && img->attr("height") == "1") return false;  // a tracking pixel
  replaceChild(parent, img, noscript);
  return true;
}

// A br followed by at least one more br (whitespace between them allowed) becomes a
// paragraph holding the phrasing content that follows. Returns the node the walk continues
// after: the new paragraph, or the br itself when it stands alone.
Node* brRunToParagraph(Node* br) {
  bool runFound = false;
  for (Node* next = nextNode(br->nextSibling); next && next->is(Tag::Br);) {
    runFound = true;
    Node* after = next->nextSibling;
    detach(next);
    next = nextNode(after);
  }
  if (!runFound) return br;

  Node* p = platform::html::createElement(*br->arena(), Tag::P);
  replaceChild(br->parent, p, br);
  for (Node* n = p->nextSibling; n;) {
    if (n->is(Tag::Br)) {
      Node* following = nextNode(n->nextSibling);
      if (following && following->is(Tag::Br)) break;  // the next run begins here
    }
    if (!Parser::isPhrasingContent(n, false)) break;
    Node* after = n->nextSibling;
    platform::html::appendChild(p, n);
    n = after;
  }
  while (p->lastChild() && Parser::isWhitespace(p->lastChild())) detach(p->lastChild());
  if (p->parent->is(Tag::P)) p->parent->rename(Tag::Div);
  return p;
}

}  // namespace

void Parser::unwrapNoscriptImages(Node* root) {
  const auto found = sel::elementsByTags(root, {Tag::Img, Tag::Noscript});
  unwrapNoscriptImages(found[0], found[1]);
}

bool Parser::unwrapNoscriptImages(const std::vector<Node*>& imgs, const std::vector<Node*>& noscripts) {
  // A noscript found below an image that is then detached is worked on inside that
  // detached subtree, which changes nothing the document shows.
  bool changed = false;
  for (Node* img : imgs) {
    if (hasImageSource(img)) continue;
    changed |= img->firstChild != nullptr;
    detach(img);
  }
  for (Node* noscript : noscripts) changed |= unwrapOneNoscript(noscript);
  return changed;
}

void Parser::removeScripts(Node* root) { removeNodes(getAllNodesWithTag(root, {Tag::Script, Tag::Noscript})); }

void Parser::prepDocument() {
  std::vector<Node*> comments, styles, fonts;
  for (Node* n = nextInTree(run.doc, run.doc); n; n = nextInTree(n, run.doc)) {
    if (n->isComment()) comments.push_back(n);
    else if (n->is(Tag::Style)) styles.push_back(n);
    else if (n->is(Tag::Font)) fonts.push_back(n);
  }
  prepDocument(comments, styles, fonts, true);
}

void Parser::prepDocument(const std::vector<Node*>& comments, const std::vector<Node*>& styles,
                          const std::vector<Node*>& fonts, bool mayHoldBreaks) {
  // Comments, styles and fonts come from one walk. Removing comments and styles and
  // turning line breaks into paragraphs neither adds nor moves a font out of the
  // document; a font inside a removed style is renamed in that detached subtree, which
  // changes nothing the document shows.
  for (Node* comment : comments) detach(comment);
  removeNodes(styles);
  if (mayHoldBreaks)
    if (Node* body = getElementByTagName(run.doc, Tag::Body)) replaceBrs(body);
  replaceNodeTags(fonts, Tag::Span);
}

void Parser::removeComments(Node* n) {
  for (Node* c = nextInTree(n, n); c;) {
    Node* next = nextInTree(c, n);  // a comment has no children: this is past it
    if (c->isComment()) detach(c);
    c = next;
  }
}

void Parser::replaceBrs(Node* body) {
  // Document order over the body's subtree; a pre is passed over whole, and the walk goes
  // on after whatever a br turned into.
  for (Node* c = body->firstChild; c;) {
    if (c->is(Tag::Br)) {
      c = nextSkippingChildren(brRunToParagraph(c), body);
    } else if (c->is(Tag::Pre)) {
      c = nextSkippingChildren(c, body);
    } else {
      c = nextInTree(c, body);
    }
  }
}

}  // namespace lucidra

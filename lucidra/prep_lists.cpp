// The nodes that document preparation and the metadata reading work on, in one walk.
#include "lucidra/prep_lists.h"

namespace lucidra {

using platform::html::Tag;

// Why one walk before the first step finds what each step would find later:
// - The noscript images step detaches imgs without a source (leaves: the parser never gives
//   an img children) and brings images out of noscripts; the caller gathers again when an
//   image was brought in or a detached img had children.
// - The JSON-LD reading changes nothing.
// - Removing scripts and noscripts takes their subtrees out: the later lists leave out what
//   lies inside a script or noscript.
// - Preparation removes comments and style subtrees, turns runs of breaks into paragraphs
//   (a new paragraph takes a br's place and the siblings that follow move into it in order,
//   so the order of what remains is kept; only brs and whitespace text are detached) and
//   renames fonts to spans: the meta and link lists leave out what lies inside a style
//   too. A br with children is flagged for the caller.
PrepLists gatherPrepLists(Node* root) {
  PrepLists l;
  // The outermost open script or noscript, and the outermost open style outside them.
  const Node* scriptBox = nullptr;
  const Node* styleBox = nullptr;
  for (Node* d = root->firstChild; d;) {
    if (d->isElement()) {
      switch (d->tag) {
        case Tag::Img: l.imgs.push_back(d); break;
        case Tag::Noscript:
          l.noscripts.push_back(d);
          if (!scriptBox) scriptBox = d;
          break;
        case Tag::Script:
          l.scripts.push_back(d);
          if (!scriptBox) scriptBox = d;
          break;
        case Tag::Style:
          if (scriptBox) break;
          l.styles.push_back(d);
          if (!styleBox) styleBox = d;
          break;
        case Tag::Font:
          if (!scriptBox) l.fonts.push_back(d);
          break;
        case Tag::Meta:
          if (!scriptBox && !styleBox) l.metas.push_back(d);
          break;
        case Tag::Link:
          if (!scriptBox && !styleBox) l.links.push_back(d);
          break;
        case Tag::Br:
          l.anyBr = true;
          if (d->firstChild) l.brWithChildren = true;
          break;
        default: break;
      }
    } else if (d->isComment() && !scriptBox) {
      l.comments.push_back(d);
    }
    if (d->firstChild) {
      d = d->firstChild;
      continue;
    }
    // d's subtree is done, and so are those of the ancestors it ends: the walk climbs out of
    // them, closing a box on the way.
    for (;;) {
      if (d == scriptBox) scriptBox = nullptr;
      if (d == styleBox) styleBox = nullptr;
      if (d->nextSibling) {
        d = d->nextSibling;
        break;
      }
      d = d->parent;
      if (d == root) {
        d = nullptr;
        break;
      }
    }
  }
  return l;
}

}  // namespace lucidra

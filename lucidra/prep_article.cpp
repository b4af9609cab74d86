// prepArticle: the cleaning of one pass's content container, and the data-table marker and
// video-embed test that conditional cleaning shares.
#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lucidra/inspect_node.h"
#include "lucidra/parser.h"
#include "lucidra/patterns/patterns.h"
#include "lucidra/selection_helpers.h"
#include "lucidra/text_measures.h"
#include "lucidra/traverse.h"
#include "platform/html/serializer.h"
#include "platform/text/ascii.h"
#include "platform/url/url.h"

namespace lucidra {

namespace html = platform::html;
using platform::log::Level;

namespace {

constexpr std::string_view kDataTableKey = "data-lucidra-table";

constexpr std::array<std::string_view, 12> kPresentationalAttrs = {
    "align", "background", "bgcolor", "border", "cellpadding", "cellspacing",
    "frame", "hspace",     "rules",   "style",  "valign",      "vspace"};

// Span values: a signed decimal integer; missing, malformed or zero counts as 1.
int64_t spanValue(std::string_view v) {
  if (v.size() > 1 && v.front() == '+' && v[1] != '-') v.remove_prefix(1);
  int64_t n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (v.empty() || ec != std::errc() || end != v.data() + v.size() || n == 0) return 1;
  return n;
}

// A value the URL layer accepts as a request target: absolute, or a path from "/".
bool isValidRequestTarget(std::string_view v) { return platform::url::parseRequestURI(v).ok(); }

bool hasSizePresentation(const Node* n) {
  return n->is(Tag::Table) || n->is(Tag::Th) || n->is(Tag::Td) || n->is(Tag::Hr) || n->is(Tag::Pre);
}

bool isPresentational(std::string_view key, bool sizeToo) {
  if (sizeToo && (key == "width" || key == "height")) return true;
  return std::find(kPresentationalAttrs.begin(), kPresentationalAttrs.end(), key) != kPresentationalAttrs.end();
}

bool containsLazy(std::string_view cls) {
  return platform::text::lowerAscii(cls).find("lazy") != std::string::npos;
}

// The first special descendant of a table (depth first), or nullptr.
Node* firstTableMarker(Node* table) {
  for (Node* d = html::nextInTree(table, table); d; d = html::nextInTree(d, table)) {
    if (!d->isElement()) continue;
    switch (d->tag) {
      case Tag::Th: case Tag::Col: case Tag::Tfoot: case Tag::Thead: case Tag::Colgroup: case Tag::Table:
        return d;
      case Tag::Caption:
        if (d->firstChild) return d;
        break;
      default:
        break;
    }
  }
  return nullptr;
}

// Every match of the data-URI pattern begins the text with "data:" in some ASCII case (none
// of these letters has a case partner outside ASCII), so other sources skip the pattern.
bool mayBeDataURI(std::string_view s) {
  constexpr std::string_view kScheme = "data:";
  if (s.size() < kScheme.size()) return false;
  for (size_t i = 0; i < kScheme.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) | 0x20) != static_cast<unsigned char>(kScheme[i])) return false;
  return true;
}

// A paragraph worth keeping holds text or an embedded image or object somewhere below it.
bool paragraphHasContent(const Node* p) {
  for (const Node* d = html::nextInTree(p, p); d; d = html::nextInTree(d, p)) {
    if (d->isText() && hasContent(d->data())) return true;
    if (d->is(Tag::Img) || d->is(Tag::Embed) || d->is(Tag::Iframe) || d->is(Tag::Object) || d->is(Tag::Picture))
      return true;
  }
  return false;
}

// `clean` for several tags in turn, the elements gathered in one walk. An element found
// inside one that an earlier tag removed is removed from that detached subtree, which
// changes nothing the content shows.
void cleanTags(Parser& p, Node* root, std::initializer_list<Tag> tags) {
  for (const auto& found : sel::elementsByTags(root, tags))
    removeNodes(found, [&p](Node* n) { return !p.isVideoEmbed(n); });
}

// Whether the text holds "hare" in any ASCII case. Every match of the share pattern
// does: of its letters only 's' has a case-fold partner outside ASCII (U+017F), so the
// cheap test can skip the pattern for the many class lists that cannot match.
bool mayNameSharing(std::string_view s) {
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen positions at a time: the four letters from four overlapping loads.
  const __m128i lower = _mm_set1_epi8(0x20);
  const auto at = [&](size_t k, char c) {
    const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + k)), lower);
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(c));
  };
  for (; i + 19 <= s.size(); i += 16) {
    const __m128i hit = _mm_and_si128(_mm_and_si128(at(i, 'h'), at(i + 1, 'a')), _mm_and_si128(at(i + 2, 'r'), at(i + 3, 'e')));
    if (_mm_movemask_epi8(hit) != 0) return true;
  }
#endif
  for (; i + 4 <= s.size(); ++i)
    if ((s[i] | 0x20) == 'h' && (s[i + 1] | 0x20) == 'a' && (s[i + 2] | 0x20) == 'r' && (s[i + 3] | 0x20) == 'e')
      return true;
  return false;
}

// Share widgets: elements whose class or id names sharing and that hold little text.
void removeShareElements(Parser& p, Node* root) {
  Node* n = root->firstChild;
  while (n) {
    if (n->isElement()) {
      // Read as "class, space, id": a match cannot span the space (nor does the space make
      // a word boundary the ends of the two texts lack), so the two are tested apart.
      const std::string_view cls = n->attr("class"), id = n->attr("id");
      const auto names = [](std::string_view s) {
        return mayNameSharing(s) && patterns::NamesSharing(s);
      };
      if ((names(cls) || names(id)) && sel::textCodePointsUpTo(n, p.options.MinTextLength) < p.options.MinTextLength) {
        if (p.options.Logger.enabled(Level::Debug)) p.options.Logger.debug("removing share element", {{"node", lazyNode(n)}});
        Node* next = html::nextSkippingChildren(n, root);
        html::detach(n);
        n = next;
        continue;
      }
    }
    n = html::nextInTree(n, root);
  }
}

// A table of one row holding one cell is layout: the cell takes the table's place, as a
// paragraph when it holds only phrasing content.
void unwrapSingleCellTables(Parser& p, Node* root) {
  for (Node* table : getAllNodesWithTag(root, {Tag::Table})) {
    Node* rows = table;
    if (p.hasSingleTagInsideElement(table, Tag::Tbody)) rows = table->firstElementChild();
    if (!p.hasSingleTagInsideElement(rows, Tag::Tr)) continue;
    Node* row = rows->firstElementChild();
    if (!p.hasSingleTagInsideElement(row, Tag::Td)) continue;
    Node* cell = row->firstElementChild();
    bool allPhrasing = true;
    for (Node* c = cell->firstChild; c && allPhrasing; c = c->nextSibling) allPhrasing = p.isPhrasingContent(c, false);
    cell->rename(allPhrasing ? Tag::P : Tag::Div);
    if (table->parent) html::replaceChild(table->parent, cell, table);
  }
}

}  // namespace

void Parser::prepArticle(Node* content) {
  // Each step is one or a few walks of the content; past the deadline the rest is skipped
  // (the pass is then discarded).
  const std::function<void()> steps[] = {
      [&] { markDataTables(content); },
      [&] { fixLazyImages(content); },
      [&] {
        cleanConditionally(content, Tag::Form);
        cleanConditionally(content, Tag::Fieldset);
      },
      [&] { cleanTags(*this, content, {Tag::Object, Tag::Embed, Tag::Footer, Tag::Link, Tag::Aside}); },
      [&] { removeShareElements(*this, content); },
      [&] { cleanTags(*this, content, {Tag::Iframe, Tag::Input, Tag::Textarea, Tag::Select, Tag::Button}); },
      [&] { cleanHeaders(content); },
      [&] {
        for (Tag t : {Tag::Table, Tag::Ul, Tag::Div}) cleanConditionally(content, t);
      },
      [&] { replaceNodeTags(getAllNodesWithTag(content, {Tag::H1}), Tag::H2); },
      [&] { removeNodes(getAllNodesWithTag(content, {Tag::P}), [](Node* p) { return !paragraphHasContent(p); }); },
      [&] {
        for (Node* br : getAllNodesWithTag(content, {Tag::Br})) {
          Node* next = nextNode(br->nextSibling);
          if (next && next->is(Tag::P)) html::detach(br);
        }
      },
      [&] { cleanStyles(content); },
      [&] { unwrapSingleCellTables(*this, content); },
  };
  for (const auto& step : steps) {
    if (options.Deadline.passed()) return;
    step();
  }
}

// ---- data tables ----

void Parser::markDataTables(Node* root) {
  for (Node* table : getAllNodesWithTag(root, {Tag::Table})) {
    if (table->attr("role") == "presentation") {
      setLucidraDataTable(table, false);
      continue;
    }
    if (table->attr("datatable") == "0") {
      setLucidraDataTable(table, false);
      continue;
    }
    if (table->hasAttr("summary")) {
      setLucidraDataTable(table, true);
      continue;
    }
    if (Node* marker = firstTableMarker(table)) {
      setLucidraDataTable(table, !marker->is(Tag::Table));
      continue;
    }
    auto [rows, columns] = getRowAndColumnCount(table);
    if (rows == 1 || columns == 1) {
      setLucidraDataTable(table, false);
    } else if (rows >= 10 || columns > 4 || rows * columns > 10) {
      setLucidraDataTable(table, true);
    }
  }
}

// A cell counts toward every row it lies in, and rows can nest (inside foreign content, a
// "tr" may hold another without a table between), so summing each row's cells apart would
// read a chain of n nested rows n times. One walk instead: the rows open around the current
// node sit on a stack, a cell adds to the innermost, and a row that is left hands its sum
// on to the row around it.
std::pair<int64_t, int64_t> Parser::getRowAndColumnCount(Node* table) {
  struct OpenRow {
    const Node* tr;
    int64_t cells;
  };
  std::vector<OpenRow> open;
  int64_t rows = 0;
  int64_t columns = 0;
  Node* d = table->firstChild;
  while (d) {
    if (d->is(Tag::Tr)) {
      rows += spanValue(d->attr("rowspan"));
      open.push_back({d, 0});
    } else if (d->is(Tag::Td) && !open.empty()) {
      open.back().cells += spanValue(d->attr("colspan"));
    }
    if (d->firstChild) {
      d = d->firstChild;
      continue;
    }
    // Leave d and each ancestor that is its parent's last child, closing their rows.
    while (d != table) {
      if (!open.empty() && open.back().tr == d) {
        const int64_t cells = open.back().cells;
        open.pop_back();
        columns = std::max(columns, cells);
        if (!open.empty()) open.back().cells += cells;
      }
      if (d->nextSibling) {
        d = d->nextSibling;
        break;
      }
      d = d->parent;
    }
    if (d == table) break;
  }
  return {rows, columns};
}

void Parser::setLucidraDataTable(Node* n, bool isTable) {
  if (isTable)
    n->setAttr(kDataTableKey, "true");
  else
    n->removeAttr(kDataTableKey);
}

bool Parser::isLucidraDataTable(Node* n) { return n->hasAttr(kDataTableKey); }

// ---- lazy images ----

void Parser::fixLazyImages(Node* root) {
  std::vector<Node*> images;
  for (const auto& found : sel::elementsByTags(root, {Tag::Img, Tag::Picture, Tag::Figure}))
    images.insert(images.end(), found.begin(), found.end());
  for (Node* el : images) {
    std::string src(el->attr("src"));
    std::string_view srcset = el->attr("srcset");
    std::string cls = sel::className(el);

    const std::optional<std::string_view> mediaType = mayBeDataURI(src) ? patterns::DataURIMediaType(src) : std::nullopt;
    if (mediaType) {
      if (*mediaType == "image/svg+xml") continue;
      // A tiny base64 placeholder gives way when another attribute names a real image.
      bool realImageElsewhere = false;
      for (const auto& a : el->attrs()) {
        if (a.key == "src") continue;
        if (patterns::HasImageExtension(a.value) && isValidRequestTarget(a.value)) {
          realImageElsewhere = true;
          break;
        }
      }
      if (realImageElsewhere) {
        size_t at = src.find("base64");
        int64_t position = at == std::string::npos ? -1 : static_cast<int64_t>(at);
        int64_t payload = static_cast<int64_t>(src.size()) - position - 7;
        if (payload < 133) {
          el->removeAttr("src");
          src.clear();
        }
      }
    }

    if ((!src.empty() || !srcset.empty()) && !containsLazy(cls)) continue;

    // Attributes appended by this loop are examined too.
    for (size_t i = 0; i < el->attrs().size(); ++i) {
      const html::Attribute a = el->attrs()[i];
      if (a.key == "src" || a.key == "srcset" || a.key == "alt") continue;
      // Every match of the two hints holds an image extension: other values skip them.
      if (!patterns::HasImageExtension(a.value)) continue;
      std::string_view target;
      if (patterns::HasSrcsetHint(a.value))
        target = "srcset";
      else if (patterns::IsSrcHint(a.value))
        target = "src";
      else
        continue;
      if (!isValidRequestTarget(a.value)) continue;
      if (el->is(Tag::Img) || el->is(Tag::Picture)) {
        el->setAttr(target, a.value);
      } else if (el->is(Tag::Figure) && !getElementByTagName(el, Tag::Img) && !getElementByTagName(el, Tag::Picture)) {
        Node* img = html::createElement(*el->arena(), Tag::Img);
        img->appendAttr(target, a.value);
        html::appendChild(el, img);
      }
    }
  }
}

// ---- removals ----

void Parser::clean(Node* root, Tag tag) {
  removeNodes(getAllNodesWithTag(root, {tag}), [this](Node* n) { return !isVideoEmbed(n); });
}

bool Parser::isVideoEmbed(Node* n) const {
  if (!n->is(Tag::Object) && !n->is(Tag::Embed) && !n->is(Tag::Iframe)) return false;
  const auto mentionsVideo = [this](std::string_view s) {
    return options.AllowedVideos ? re2::RE2::PartialMatch(s, *options.AllowedVideos) : patterns::MentionsVideoHost(s);
  };
  for (const auto& a : n->attrs())
    if (mentionsVideo(a.value)) return true;
  if (n->is(Tag::Object)) {
    std::string inner = html::innerHTML(n);
    if (mentionsVideo(trimUnicodeSpace(inner))) return true;
  }
  return false;
}

void Parser::cleanHeaders(Node* root) {
  std::vector<Node*> headings;
  for (const auto& found : sel::elementsByTags(root, {Tag::H1, Tag::H2}))
    headings.insert(headings.end(), found.begin(), found.end());
  removeNodes(headings, [this](Node* h) {
    int weight = getClassWeight(h);
    if (weight >= 0) return false;
    if (options.Logger.enabled(Level::Debug))
      options.Logger.debug("removing heading with low class weight score", {{"node", lazyNode(h)}, {"weight", weight}});
    return true;
  });
}

void Parser::cleanStyles(Node* node) {
  if (!node->isElement() || node->is(Tag::Svg)) return;
  for (Node* n = node; n;) {
    if (n->isElement()) {
      if (n->is(Tag::Svg)) {
        n = html::nextSkippingChildren(n, node);
        continue;
      }
      bool sizeToo = hasSizePresentation(n);
      for (size_t i = n->attrs().size(); i-- > 0;)
        if (isPresentational(n->attrs()[i].key, sizeToo)) n->removeAttrAt(i);
    }
    n = html::nextInTree(n, node);
  }
}

}  // namespace lucidra

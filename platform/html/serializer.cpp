// HTML fragment serialization. The walk is iterative (trees may nest a million levels) and
// output goes to the sink in pieces of a few KiB, so a budgeted sink stops it early.
#include "platform/html/serializer.h"

#include <bit>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::html {
namespace {

constexpr size_t kFlushAt = 8 * 1024;

// Collects output and hands it to the sink in pieces; after the first sink error every
// further write is ignored and the error is kept.
class Writer {
 public:
  explicit Writer(Sink& sink) : sink_(sink) { buf_.reserve(2 * kFlushAt); }

  bool ok() const { return status_.ok(); }
  void put(std::string_view s) {
    if (!status_.ok()) return;
    buf_.append(s);
    if (buf_.size() >= kFlushAt) flush();
  }
  void put(char c) { put(std::string_view(&c, 1)); }
  Status finish() {
    flush();
    return status_;
  }

 private:
  void flush() {
    if (!status_.ok() || buf_.empty()) return;
    status_ = sink_.write(buf_);
    buf_.clear();
  }

  Sink& sink_;
  std::string buf_;
  Status status_;
};

bool isVoid(const Node* n) {
  if (n->ns != Namespace::HTML) return false;
  switch (n->tag) {
    case Tag::Area: case Tag::Base: case Tag::Basefont: case Tag::Bgsound: case Tag::Br:
    case Tag::Col: case Tag::Embed: case Tag::Frame: case Tag::Hr: case Tag::Img:
    case Tag::Input: case Tag::Keygen: case Tag::Link: case Tag::Meta: case Tag::Param:
    case Tag::Source: case Tag::Track: case Tag::Wbr:
      return true;
    default:
      return false;
  }
}

// Text inside these elements is written as it is (noscript too: scripting is on).
bool holdsRawText(const Node* n) {
  if (!n || !n->isElement() || n->ns != Namespace::HTML) return false;
  switch (n->tag) {
    case Tag::Style: case Tag::Script: case Tag::Xmp: case Tag::Iframe: case Tag::Noembed:
    case Tag::Noframes: case Tag::Plaintext: case Tag::Noscript:
      return true;
    default:
      return false;
  }
}

// Whether the byte may need escaping: '&', 0xC2 (the first byte of U+00A0), and either '"'
// (attribute values) or '<' '>' (text).
bool mayEscape(char c, bool attributeMode) {
  if (c == '&' || c == '\xC2') return true;
  return attributeMode ? c == '"' : (c == '<' || c == '>');
}

// The first byte at or after `i` that may need escaping, or the end. Texts are mostly
// plain: sixteen bytes are looked at a time.
size_t nextToEscape(std::string_view s, size_t i, bool attributeMode) {
  const size_t n = s.size();
#if defined(__SSE2__)
  const __m128i amp = _mm_set1_epi8('&'), nbspLead = _mm_set1_epi8('\xC2');
  const __m128i first = _mm_set1_epi8(attributeMode ? '"' : '<'), second = _mm_set1_epi8(attributeMode ? '"' : '>');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, nbspLead)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, first), _mm_cmpeq_epi8(v, second)));
    if (const int m = _mm_movemask_epi8(hit); m != 0) return i + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(m)));
  }
#endif
  while (i < n && !mayEscape(s[i], attributeMode)) ++i;
  return i;
}

// Writes `s` with '&', U+00A0 and either '"' (attribute values) or '<' '>' (text) escaped.
void putEscaped(Writer& w, std::string_view s, bool attributeMode) {
  size_t start = 0;
  for (size_t i = nextToEscape(s, 0, attributeMode); i < s.size(); i = nextToEscape(s, i, attributeMode)) {
    std::string_view rep;
    size_t len = 1;
    switch (s[i]) {
      case '&': rep = "&amp;"; break;
      case '"': rep = "&quot;"; break;
      case '<': rep = "&lt;"; break;
      case '>': rep = "&gt;"; break;
      default:  // 0xC2: U+00A0, or the first byte of another character
        if (i + 1 < s.size() && s[i + 1] == '\xA0') {
          rep = "&nbsp;";
          len = 2;
        }
        break;
    }
    if (rep.empty()) {
      ++i;
      continue;
    }
    w.put(s.substr(start, i - start));
    w.put(rep);
    i += len;
    start = i;
  }
  w.put(s.substr(start));
}

void putAttributeName(Writer& w, const Attribute& a) {
  switch (a.ns) {
    case AttrNamespace::XLink: w.put("xlink:"); break;
    case AttrNamespace::XML: w.put("xml:"); break;
    case AttrNamespace::XMLNS:
      if (a.key != "xmlns") w.put("xmlns:");
      break;
    case AttrNamespace::None: break;
  }
  w.put(a.key);
}

bool keepsLeadingNewline(const Node* n) {
  return n->ns == Namespace::HTML && (n->tag == Tag::Pre || n->tag == Tag::Textarea || n->tag == Tag::Listing);
}

// Writes what comes before a node's children; returns whether its children are written.
bool open(const Node* n, Writer& w) {
  switch (n->kind) {
    case NodeKind::Document:
      return true;
    case NodeKind::Element: {
      w.put('<');
      w.put(n->name());
      for (const Attribute& a : n->attrs()) {
        w.put(' ');
        putAttributeName(w, a);
        w.put("=\"");
        putEscaped(w, a.value, true);
        w.put('"');
      }
      w.put('>');
      if (isVoid(n)) return false;
      // The parser drops one newline right after these start tags: write it back so that
      // a leading newline of the content survives a round trip.
      if (keepsLeadingNewline(n) && n->firstChild && n->firstChild->isText() &&
          !n->firstChild->data().empty() && n->firstChild->data()[0] == '\n')
        w.put('\n');
      return true;
    }
    case NodeKind::Text:
      if (holdsRawText(n->parent)) w.put(n->data());
      else putEscaped(w, n->data(), false);
      return false;
    case NodeKind::Comment:
      w.put("<!--");
      w.put(n->data());
      w.put("-->");
      return false;
    case NodeKind::Doctype:
      w.put("<!DOCTYPE ");
      w.put(n->name());
      w.put('>');
      return false;
  }
  return false;
}

void close(const Node* n, Writer& w) {
  if (!n->isElement() || isVoid(n)) return;
  w.put("</");
  w.put(n->name());
  w.put('>');
}

// Serializes the subtree of `top` (with `top` itself when includeTop).
Status serialize(const Node* top, bool includeTop, Sink& sink) {
  Writer w(sink);
  if (!top) return w.finish();
  const Node* n = includeTop ? top : top->firstChild;
  while (n && w.ok()) {
    if (open(n, w) && n->firstChild) {
      n = n->firstChild;
      continue;
    }
    close(n, w);
    // Move on to the next sibling, closing the elements we leave on the way up.
    while (true) {
      if (n == top) {
        n = nullptr;
        break;
      }
      if (n->nextSibling) {
        n = n->nextSibling;
        break;
      }
      n = n->parent;
      if (n == top && !includeTop) {
        n = nullptr;
        break;
      }
      close(n, w);
    }
  }
  return w.finish();
}

}  // namespace

Status renderOuter(const Node* n, Sink& sink) { return serialize(n, true, sink); }

Status renderInner(const Node* n, Sink& sink) { return serialize(n, false, sink); }

std::string outerHTML(const Node* n) {
  StringSink sink;
  (void)renderOuter(n, sink);
  return std::move(sink.out);
}

std::string innerHTML(const Node* n) {
  StringSink sink;
  (void)renderInner(n, sink);
  return std::move(sink.out);
}

}  // namespace platform::html

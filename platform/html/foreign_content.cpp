// Foreign content (SVG and MathML inside HTML): name adjustments and the tree builder's
// rules for tokens whose adjusted current node is a foreign element.
#include "platform/html/foreign_content.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "platform/html/tree_builder.h"
#include "platform/html/tree_builder_util.h"

namespace platform::html {
namespace {

using NamePair = std::pair<std::string_view, std::string_view>;

// Each table is sorted by its first column.
constexpr NamePair kSvgTagNames[] = {
    {"altglyph", "altGlyph"},
    {"altglyphdef", "altGlyphDef"},
    {"altglyphitem", "altGlyphItem"},
    {"animatecolor", "animateColor"},
    {"animatemotion", "animateMotion"},
    {"animatetransform", "animateTransform"},
    {"clippath", "clipPath"},
    {"feblend", "feBlend"},
    {"fecolormatrix", "feColorMatrix"},
    {"fecomponenttransfer", "feComponentTransfer"},
    {"fecomposite", "feComposite"},
    {"feconvolvematrix", "feConvolveMatrix"},
    {"fediffuselighting", "feDiffuseLighting"},
    {"fedisplacementmap", "feDisplacementMap"},
    {"fedistantlight", "feDistantLight"},
    {"fedropshadow", "feDropShadow"},
    {"feflood", "feFlood"},
    {"fefunca", "feFuncA"},
    {"fefuncb", "feFuncB"},
    {"fefuncg", "feFuncG"},
    {"fefuncr", "feFuncR"},
    {"fegaussianblur", "feGaussianBlur"},
    {"feimage", "feImage"},
    {"femerge", "feMerge"},
    {"femergenode", "feMergeNode"},
    {"femorphology", "feMorphology"},
    {"feoffset", "feOffset"},
    {"fepointlight", "fePointLight"},
    {"fespecularlighting", "feSpecularLighting"},
    {"fespotlight", "feSpotLight"},
    {"fetile", "feTile"},
    {"feturbulence", "feTurbulence"},
    {"foreignobject", "foreignObject"},
    {"glyphref", "glyphRef"},
    {"lineargradient", "linearGradient"},
    {"radialgradient", "radialGradient"},
    {"textpath", "textPath"},
};

// kSvgAttributeShapes and the static_assert after it read this table as well as lookup, so each
// name here must be lower-case, start with a letter a-z and be under 32 bytes long.
constexpr NamePair kSvgAttributeNames[] = {
    {"attributename", "attributeName"},
    {"attributetype", "attributeType"},
    {"basefrequency", "baseFrequency"},
    {"baseprofile", "baseProfile"},
    {"calcmode", "calcMode"},
    {"clippathunits", "clipPathUnits"},
    {"diffuseconstant", "diffuseConstant"},
    {"edgemode", "edgeMode"},
    {"filterunits", "filterUnits"},
    {"glyphref", "glyphRef"},
    {"gradienttransform", "gradientTransform"},
    {"gradientunits", "gradientUnits"},
    {"kernelmatrix", "kernelMatrix"},
    {"kernelunitlength", "kernelUnitLength"},
    {"keypoints", "keyPoints"},
    {"keysplines", "keySplines"},
    {"keytimes", "keyTimes"},
    {"lengthadjust", "lengthAdjust"},
    {"limitingconeangle", "limitingConeAngle"},
    {"markerheight", "markerHeight"},
    {"markerunits", "markerUnits"},
    {"markerwidth", "markerWidth"},
    {"maskcontentunits", "maskContentUnits"},
    {"maskunits", "maskUnits"},
    {"numoctaves", "numOctaves"},
    {"pathlength", "pathLength"},
    {"patterncontentunits", "patternContentUnits"},
    {"patterntransform", "patternTransform"},
    {"patternunits", "patternUnits"},
    {"pointsatx", "pointsAtX"},
    {"pointsaty", "pointsAtY"},
    {"pointsatz", "pointsAtZ"},
    {"preservealpha", "preserveAlpha"},
    {"preserveaspectratio", "preserveAspectRatio"},
    {"primitiveunits", "primitiveUnits"},
    {"refx", "refX"},
    {"refy", "refY"},
    {"repeatcount", "repeatCount"},
    {"repeatdur", "repeatDur"},
    {"requiredextensions", "requiredExtensions"},
    {"requiredfeatures", "requiredFeatures"},
    {"specularconstant", "specularConstant"},
    {"specularexponent", "specularExponent"},
    {"spreadmethod", "spreadMethod"},
    {"startoffset", "startOffset"},
    {"stddeviation", "stdDeviation"},
    {"stitchtiles", "stitchTiles"},
    {"surfacescale", "surfaceScale"},
    {"systemlanguage", "systemLanguage"},
    {"tablevalues", "tableValues"},
    {"targetx", "targetX"},
    {"targety", "targetY"},
    {"textlength", "textLength"},
    {"viewbox", "viewBox"},
    {"viewtarget", "viewTarget"},
    {"xchannelselector", "xChannelSelector"},
    {"ychannelselector", "yChannelSelector"},
    {"zoomandpan", "zoomAndPan"},
};

// For each lower-case first letter, the lengths (below 32) of the SVG attribute names that
// start with it: most attributes of an SVG element (d, fill, class, width...) match no entry,
// and this tells so without a search of the table.
constexpr std::array<uint32_t, 26> kSvgAttributeShapes = [] {
  // Bit n of shapes[c - 'a'] is set when some name starting with letter c has length n: "refx" and
  // "refy" both set bit 4 of the 'r' word.
  std::array<uint32_t, 26> shapes{};
  // The index and the shift are only in range because every first byte is a-z and every length is
  // below 32, which the static_assert below checks at compile time.
  for (const NamePair& p : kSvgAttributeNames) shapes[static_cast<size_t>(p.first[0] - 'a')] |= 1u << p.first.size();
  return shapes;
}();

// Fails compilation through the static_assert if a name would index outside the 26 words or shift
// by 32 or more.
constexpr bool svgAttributeNamesFitTheShapes() {
  for (const NamePair& p : kSvgAttributeNames)
    if (p.first.empty() || p.first[0] < 'a' || p.first[0] > 'z' || p.first.size() >= 32) return false;
  return true;
}
static_assert(svgAttributeNamesFitTheShapes(), "an SVG attribute name escapes kSvgAttributeShapes");

// A false result is certain, while true only means the binary search may hit. For example, "fill"
// has length 4, but the only 'f' name, "filterunits", sets bit 11, so it returns false; "d" finds
// no length-1 'd' name and returns false too.
bool mayBeAdjustedSvgAttribute(std::string_view key) {
  // Empty, overlong or non-lower-case-letter keys can match no entry, and rejecting them here also
  // keeps the index and shift below in range.
  if (key.empty() || key.size() >= 32 || key[0] < 'a' || key[0] > 'z') return false;
  return (kSvgAttributeShapes[static_cast<size_t>(key[0] - 'a')] >> key.size()) & 1u;
}

// One namespaced attribute: the qualified name as the tokenizer produced it, and the namespace and
// local name it is given.
struct ForeignAttribute {
  std::string_view qualified;
  AttrNamespace ns;
  std::string_view local;
};

// Scanned linearly by adjustForeignAttributes, so the order of entries here does not matter.
constexpr ForeignAttribute kForeignAttributes[] = {
    {"xlink:actuate", AttrNamespace::XLink, "actuate"}, {"xlink:arcrole", AttrNamespace::XLink, "arcrole"},
    {"xlink:href", AttrNamespace::XLink, "href"},       {"xlink:role", AttrNamespace::XLink, "role"},
    {"xlink:show", AttrNamespace::XLink, "show"},       {"xlink:title", AttrNamespace::XLink, "title"},
    {"xlink:type", AttrNamespace::XLink, "type"},       {"xml:lang", AttrNamespace::XML, "lang"},
    {"xml:space", AttrNamespace::XML, "space"},         {"xmlns", AttrNamespace::XMLNS, "xmlns"},
    {"xmlns:xlink", AttrNamespace::XMLNS, "xlink"},
};

// Binary search on the first column; an empty view means "absent", which is unambiguous because no
// replacement in the tables is empty.
template <size_t N>
std::string_view lookup(const NamePair (&table)[N], std::string_view key) {
  auto it = std::lower_bound(std::begin(table), std::end(table), key,
                             [](const NamePair& p, std::string_view k) { return p.first < k; });
  return it != std::end(table) && it->first == key ? it->second : std::string_view();
}

// Start tags that leave foreign content unconditionally; <font> breaks out only with certain
// attributes, which the caller checks.
bool isBreakoutTag(Tag t) {
  switch (t) {
    case Tag::B: case Tag::Big: case Tag::Blockquote: case Tag::Body: case Tag::Br: case Tag::Center:
    case Tag::Code: case Tag::Dd: case Tag::Div: case Tag::Dl: case Tag::Dt: case Tag::Em: case Tag::Embed:
    case Tag::H1: case Tag::H2: case Tag::H3: case Tag::H4: case Tag::H5: case Tag::H6: case Tag::Head:
    case Tag::Hr: case Tag::I: case Tag::Img: case Tag::Li: case Tag::Listing: case Tag::Menu: case Tag::Meta:
    case Tag::Nobr: case Tag::Ol: case Tag::P: case Tag::Pre: case Tag::Ruby: case Tag::S: case Tag::Small:
    case Tag::Span: case Tag::Strong: case Tag::Strike: case Tag::Sub: case Tag::Sup: case Tag::Table:
    case Tag::Tt: case Tag::U: case Tag::Ul: case Tag::Var:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The assert compares whole pairs, which for distinct first columns is the same as sorting by the
// first column.
std::string_view adjustSvgTagName(std::string_view lowerName) {
  static_assert(std::is_sorted(std::begin(kSvgTagNames), std::end(kSvgTagNames)));
  std::string_view adjusted = lookup(kSvgTagNames, lowerName);
  // Unknown names pass through unchanged, as the very view the caller gave.
  return adjusted.empty() ? lowerName : adjusted;
}

void adjustSvgAttributes(Node* n) {
  static_assert(std::is_sorted(std::begin(kSvgAttributeNames), std::end(kSvgAttributeNames)));
  for (Attribute& a : n->editAttrs()) {
    // Cheap filter first: most SVG attributes are rejected here without a search.
    if (!mayBeAdjustedSvgAttribute(a.key)) continue;
    std::string_view adjusted = lookup(kSvgAttributeNames, a.key);
    if (!adjusted.empty()) a.key = adjusted;
  }
}

// Only the exact lower-case key "definitionurl" is renamed, and every other attribute is left
// alone.
void adjustMathmlAttributes(Node* n) {
  for (Attribute& a : n->editAttrs())
    if (a.key == "definitionurl") a.key = "definitionURL";
}

void adjustForeignAttributes(Node* n) {
  for (Attribute& a : n->editAttrs()) {
    // Attributes that already carry a namespace are left as they are.
    if (a.ns != AttrNamespace::None) continue;
    for (const ForeignAttribute& f : kForeignAttributes) {
      if (a.key == f.qualified) {
        // The key becomes the local part: "xlink:href" ends as key "href" in the XLink namespace,
        // while "xmlns" keeps its key "xmlns".
        a.key = f.local;
        a.ns = f.ns;
        break;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------

Node* TreeBuilder::insertForeignElement(const TreeToken& t, Namespace ns) {
  // Only SVG element names get case adjustment; MathML and other names keep the token's name.
  std::string_view name = ns == Namespace::SVG ? adjustSvgTagName(t.name) : t.name;
  // The tag is recomputed only when the adjustment changed the name, so the token's tag is reused
  // otherwise.
  Tag tag = name == t.name ? t.tag : tagForName(name);
  Node* n = createElement(name, tag, ns, t.raw);
  // Attribute adjustments run on the created node before it is inserted and pushed onto the stack
  // of open elements.
  if (ns == Namespace::SVG) adjustSvgAttributes(n);
  if (ns == Namespace::MathML) adjustMathmlAttributes(n);
  adjustForeignAttributes(n);
  insertAt(appropriatePlace(), n);
  open_.push(n);
  return n;
}

Step TreeBuilder::foreignContent(TreeToken& t) {
  switch (t.type) {
    case TokenType::Character: {
      // U+0000 becomes U+FFFD in foreign content.
      std::string_view s = t.text;
      // The condition is <= so the piece after the last NUL is still inserted: "a\0b" inserts "a",
      // U+FFFD, then "b". A trailing NUL, or an empty text, makes one call with an empty piece.
      size_t start = 0;
      while (start <= s.size()) {
        size_t end = s.find('\0', start);
        if (end == std::string_view::npos) end = s.size();
        insertText(s.substr(start, end - start));
        if (end < s.size()) insertText("\xEF\xBF\xBD");
        start = end + 1;
      }
      // NULs and HTML spaces leave frameset-ok set; any other character clears it.
      if (framesetOk_) {
        for (char c : s)
          if (!isHtmlSpace(c) && c != '\0') framesetOk_ = false;
      }
      return Step::Done;
    }
    case TokenType::Comment:
      insertComment(t.text);
      return Step::Done;
    case TokenType::Doctype:
      return Step::Done;
    case TokenType::StartTag: {
      // The attribute names are read from the raw token, as written.
      bool breakout = isBreakoutTag(t.tag);
      if (t.tag == Tag::Font) {
        for (const TokenAttribute& a : t.raw->attrs)
          breakout = breakout || a.name == "color" || a.name == "face" || a.name == "size";
      }
      if (breakout) {
        // Pops foreign elements until the top is an HTML element or an integration point, or the
        // stack is empty. The token is then reprocessed by the insertion mode.
        while (!open_.empty()) {
          const Node* n = open_.top();
          if (n->ns == Namespace::HTML || isMathmlTextIntegrationPoint(n) || isHtmlIntegrationPoint(n)) break;
          open_.pop();
        }
        // Straight to the insertion mode: at an HTML integration point the dispatcher
        // would hand the token back here.
        return byMode(mode_, t);
      }
      // The element goes into the namespace of the adjusted current node, so SVG stays SVG and
      // MathML stays MathML.
      insertForeignElement(t, adjustedCurrent()->ns);
      // A self-closing foreign element is popped at once, so it never waits for an end tag.
      if (t.raw->selfClosing) open_.pop();
      return Step::Done;
    }
    case TokenType::EndTag: {
      // </br> and </p> break out of foreign content the same way breakout start tags do.
      if (t.tag == Tag::Br || t.tag == Tag::P) {
        while (!open_.empty()) {
          const Node* n = open_.top();
          if (n->ns == Namespace::HTML || isMathmlTextIntegrationPoint(n) || isHtmlIntegrationPoint(n)) break;
          open_.pop();
        }
        return byMode(mode_, t);
      }
      // The topmost foreign element of this name (ignoring case) is closed, unless an HTML
      // element lies above it: then the insertion mode handles the token.
      long match = open_.topIndexOfForeign(t.name);
      long html = open_.topHtmlIndex();
      // The match counts only when no HTML element is above it on the stack, that is, when its
      // index is greater than the topmost HTML element's index.
      if (match != OpenElements::kNone && match > html) {
        // Pops the stack back to the matched element, closing any foreign elements opened after
        // it.
        open_.popUntil(open_.at(static_cast<size_t>(match)));
        return Step::Done;
      }
      return byMode(mode_, t);
    }
    case TokenType::EndOfFile:
      // End of file is left to the insertion mode.
      return byMode(mode_, t);
  }
  // Reached only for a token type outside the cases above.
  return Step::Done;
}

}  // namespace platform::html

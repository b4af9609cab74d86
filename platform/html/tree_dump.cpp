/*
 * Writes a tree out as text, one line per node, in the html5lib test format. dumpChildren walks
 * the tree in pre-order without recursion and passes each node to dumpNode. dumpNode picks a
 * writer by node kind and writes no line for a Document node. The depth goes up by one for each
 * level down, and by one more under an HTML template, because dumpElement writes an extra
 * "content" line there. Attribute lines take a namespace prefix and are sorted by the full
 * prefixed name.
 */
#include "platform/html/tree_dump.h"

#include <algorithm>
#include <vector>

namespace platform::html {
namespace {

// The tree keeps a template's contents as the template's own children; the dump shows
// them one level deeper, under "content", as a separate fragment would be.
bool hasContentLine(const Node* n) { return n->is(Tag::Template) && n->ns == Namespace::HTML; }

// Every line opens with "| ", then two spaces per level: depth 2 gives "| " followed by four
// spaces.
void indent(std::string& out, size_t depth) {
  out.append("| ");
  out.append(depth * 2, ' ');
}

std::string_view attrPrefix(AttrNamespace ns) {
  switch (ns) {
    case AttrNamespace::XLink: return "xlink ";
    case AttrNamespace::XML: return "xml ";
    case AttrNamespace::XMLNS: return "xmlns ";
    case AttrNamespace::None: break;
  }
  return "";
}

void dumpElement(const Node* n, size_t depth, std::string& out) {
  indent(out, depth);
  out.push_back('<');
  if (n->ns == Namespace::SVG) out.append("svg ");
  if (n->ns == Namespace::MathML) out.append("math ");
  out.append(n->name());
  out.append(">\n");

  std::vector<std::pair<std::string, std::string_view>> attrs;
  for (const Attribute& a : n->attrs()) {
    // The prefix is part of the sort key, so "xlink href" sorts among the plain names as if it
    // began with 'x'.
    std::string name(attrPrefix(a.ns));
    name.append(a.key);
    attrs.emplace_back(std::move(name), a.value);
  }
  std::sort(attrs.begin(), attrs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [name, value] : attrs) {
    indent(out, depth + 1);
    out.append(name).append("=\"").append(value).append("\"\n");
  }
  if (hasContentLine(n)) {
    indent(out, depth + 1);
    out.append("content\n");
  }
}

void dumpDoctype(const Node* n, size_t depth, std::string& out) {
  indent(out, depth);
  out.append("<!DOCTYPE ").append(n->name());
  const std::string_view publicId = n->attr("public");
  const std::string_view systemId = n->attr("system");
  // Either id being present makes both appear, and the absent one shows as "".
  if (!publicId.empty() || !systemId.empty()) {
    out.append(" \"").append(publicId).append("\" \"").append(systemId).append("\"");
  }
  out.append(">\n");
}

void dumpNode(const Node* n, size_t depth, std::string& out) {
  switch (n->kind) {
    case NodeKind::Element: dumpElement(n, depth, out); break;
    case NodeKind::Text:
      indent(out, depth);
      out.append("\"").append(n->data()).append("\"\n");
      break;
    case NodeKind::Comment:
      indent(out, depth);
      out.append("<!-- ").append(n->data()).append(" -->\n");
      break;
    case NodeKind::Doctype: dumpDoctype(n, depth, out); break;
    case NodeKind::Document: break;
  }
}

// A template's children stand two levels deeper than the template, one level below its "content"
// line: a template at depth 0 has children at depth 2.
size_t childDepth(const Node* n, size_t depth) { return depth + 1 + (hasContentLine(n) ? 1 : 0); }

}  // namespace

std::string dumpTree(const Node* document) { return dumpChildren(document); }

std::string dumpChildren(const Node* parent) {
  std::string out;
  if (!parent) return out;
  // Iterative pre-order walk; the depth is adjusted on the way down and up. The parent
  // itself is not shown, so its children stand at depth 0.
  const Node* n = parent;
  size_t depth = 0;
  while (true) {
    if (n != parent) dumpNode(n, depth, out);
    if (n->firstChild) {
      // The parent itself has no line, so its children start at depth 0 and not at
      // childDepth(parent).
      depth = n == parent ? 0 : childDepth(n, depth);
      n = n->firstChild;
      continue;
    }
    while (n != parent && !n->nextSibling) {
      n = n->parent;
      // Leaving a node undoes the childDepth step taken on entering it; the parent is skipped
      // because no step was added for it.
      if (n != parent) depth -= 1 + (hasContentLine(n) ? 1 : 0);
    }
    if (n == parent) break;
    n = n->nextSibling;
  }
  return out;
}

}  // namespace platform::html

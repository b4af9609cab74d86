// Dumps parse5's tree (scripting enabled) in the html5lib tree-construction format used by
// html-tree-dump, one output file per input file.
//   node dump.js OUT_DIR FILE...   writes OUT_DIR/<basename of FILE>.dump
'use strict';
const fs = require('fs');
const path = require('path');
const { parse } = require('parse5');

const NS = {
  HTML: 'http://www.w3.org/1999/xhtml',
  SVG: 'http://www.w3.org/2000/svg',
  MATHML: 'http://www.w3.org/1998/Math/MathML',
  XLINK: 'http://www.w3.org/1999/xlink',
  XML: 'http://www.w3.org/XML/1998/namespace',
  XMLNS: 'http://www.w3.org/2000/xmlns/',
};
const ATTR_PREFIX = { [NS.XLINK]: 'xlink ', [NS.XML]: 'xml ', [NS.XMLNS]: 'xmlns ' };

function compare(a, b) {
  // Byte order of the UTF-8 forms, as the C++ side sorts.
  return Buffer.compare(Buffer.from(a), Buffer.from(b));
}

function dumpNode(node, depth, out) {
  const pad = '| ' + '  '.repeat(depth);
  switch (node.nodeName) {
    case '#text':
      out.push(`${pad}"${node.value}"`);
      return;
    case '#comment':
      out.push(`${pad}<!-- ${node.data} -->`);
      return;
    case '#documentType': {
      let s = `${pad}<!DOCTYPE ${node.name || ''}`;
      if (node.publicId || node.systemId) s += ` "${node.publicId || ''}" "${node.systemId || ''}"`;
      out.push(s + '>');
      return;
    }
    default: {
      let prefix = '';
      if (node.namespaceURI === NS.SVG) prefix = 'svg ';
      else if (node.namespaceURI === NS.MATHML) prefix = 'math ';
      out.push(`${pad}<${prefix}${node.tagName}>`);
      const attrs = node.attrs.map((a) => [(ATTR_PREFIX[a.namespace] || '') + a.name, a.value]);
      attrs.sort((x, y) => compare(x[0], y[0]));
      for (const [name, value] of attrs) out.push(`${pad}  ${name}="${value}"`);
      if (node.nodeName === 'template' && node.namespaceURI === NS.HTML) out.push(`${pad}  content`);
    }
  }
}

// Iterative pre-order walk (pages may nest deeper than the JS stack allows).
function dumpDocument(doc) {
  const out = [];
  const stack = [];
  for (let i = doc.childNodes.length - 1; i >= 0; i--) stack.push([doc.childNodes[i], 0]);
  while (stack.length) {
    const [node, depth] = stack.pop();
    dumpNode(node, depth, out);
    let children = node.childNodes || [];
    let childDepth = depth + 1;
    if (node.nodeName === 'template' && node.namespaceURI === NS.HTML) {
      children = node.content.childNodes;
      childDepth = depth + 2;
    }
    for (let i = children.length - 1; i >= 0; i--) stack.push([children[i], childDepth]);
  }
  return out.length ? out.join('\n') + '\n' : '';
}

function main() {
  const [outDir, ...files] = process.argv.slice(2);
  const decoder = new TextDecoder('utf-8', { ignoreBOM: true });  // invalid bytes become U+FFFD
  for (const file of files) {
    const text = decoder.decode(fs.readFileSync(file));
    const doc = parse(text, { scriptingEnabled: true });
    fs.writeFileSync(path.join(outDir, path.basename(file) + '.dump'), dumpDocument(doc));
  }
}

main();

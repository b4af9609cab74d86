// Tricky inputs for the differential parser test.
//   node snippets.js DIR   writes DIR/snippet-<name>.html for each entry
'use strict';
const fs = require('fs');
const path = require('path');

const SNIPPETS = {
  'misnested-formatting': '<p>1<b>2<i>3</b>4</i>5</p>',
  'adoption-agency-block': '<a href=x><div>text</a>more</div>',
  'adoption-agency-deep': '<b><b><b><b><p>x</b>y</p>',
  'noahs-ark': '<p><b class=x><b class=x><b class=x><b class=x>t</p><p>u',
  'formatting-reconstruct': '<p><em><strong>a</p>b',
  'table-stray-text': '<table>stray<tr><td>cell</td>more</tr></table>',
  'table-foster-elements': '<table><div>x</div><tr><td>y</table>',
  'table-implied': '<table><td>a<td>b<tr><th>c</table>',
  'table-nested-form': '<table><form><input type=hidden><input type=text></form></table>',
  'table-in-p-quirks': '<p><table><tr><td>x</table>',
  'table-in-p-standards': '<!DOCTYPE html><p><table><tr><td>x</table>',
  'caption-colgroup': '<table><caption>c<col><tr><td>d</table>',
  'select-in-table': '<table><tr><td><select><option>a<td>b</select></table>',
  'template-basic': '<template><tr><td>x</td></tr></template>',
  'template-in-head': '<head><template><p>a</p></template><title>t</title></head>',
  'template-nested': '<template><template><b>x</b></template></template>',
  'svg-foreign-attrs': '<svg viewbox="0 0 1 1" xlink:href=a xml:lang=en xmlns:xlink=b><foreignobject><p>html</p></foreignobject><clippath/></svg>',
  'svg-breakout': '<svg><g><p>breaks out</p></g></svg>',
  'svg-cdata': '<svg><![CDATA[a<b>]]></svg><![CDATA[x]]>',
  'math-annotation': '<math definitionurl=x><mi>x</mi><annotation-xml encoding="text/html"><div>d</div></annotation-xml></math>',
  'math-mglyph': '<math><mtext><mglyph/><b>y</b></mtext></math>',
  'noscript-in-head-img': '<head><noscript><img src=a.png></noscript></head><body>x',
  'noscript-in-body': '<body><noscript><p>fallback <b>bold</b></p></noscript>',
  'entities-no-semicolon': '<p>&copy 2024 &amp &notin; &notit; &ampx &#x41 &#65</p><a href="?a=1&copy=2&not">l</a>',
  'entities-numeric-replacements': '&#0;&#x80;&#x9F;&#xD800;&#x110000;&#1234567890;',
  'crlf': '<pre>\r\nfirst\r\nsecond\rthird</pre><textarea>\r\nt</textarea>',
  'nul-bytes': 'a\0b<div\0x=\0>\0</div><script>\0</script><svg>\0</svg>',
  'unclosed-comment': '<p>before<!-- never closed',
  'comment-variants': '<!--><!---><!--a--!><!-- <!-- nested --><?pi?></ x>',
  'p-end-quirk': '</p><div></p></div>',
  'br-end-quirk': '<p>a</br>b',
  'li-dd-implied': '<ul><li>a<li>b<dl><dt>c<dd>d</dl></ul>',
  'heading-nesting': '<h1><h2>x</h1>y',
  'button-nesting': '<button><button>x',
  'form-nesting': '<form><form><input></form></form>',
  'headless-meta-after-body': '<body><meta charset=utf-8><title>late</title>',
  'after-body-content': '<html><body>a</body></html><p>after',
  'frameset': '<frameset><frame src=a></frameset><noframes>x</noframes>',
  'plaintext': '<plaintext><p>not a tag</p>',
  'script-escapes': '<script><!--<script>x</script>--></script><p>after',
  'rawtext-elements': '<style>a<b></style><xmp><i></xmp><iframe><j></iframe><noembed><k></noembed>',
  'doctype-quirks': '<!DOCTYPE html PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN"><p><table>',
  'doctype-system': '<!DOCTYPE html SYSTEM "about:legacy-compat">',
  'image-to-img': '<image src=x>',
  'isindex-like': '<isindex prompt=x>',
  'ruby': '<ruby>a<rb>b<rt>c<rp>d</ruby>',
  'option-optgroup': '<select><optgroup><option>a<optgroup><option>b</select>',
  'nobr': '<nobr>a<nobr>b</nobr>',
  'body-attrs-merge': '<body a=1><body b=2 a=3>',
  'html-attrs-merge': '<html a=1><html b=2>',
  'whitespace-in-table': '<table> \n <tr> <td> x </td> </tr> </table>',
  'invalid-utf8': Buffer.from([0x3c, 0x70, 0x3e, 0xc3, 0x28, 0xe2, 0x82, 0xff, 0xed, 0xa0, 0x80, 0x3c, 0x2f, 0x70, 0x3e]),
  'bom': '\uFEFF<p>x',
  'uppercase-everything': '<!DOCTYPE HTML><HTML><BODY><DIV CLASS=A>T</DIV>',
  'attr-dup': '<div id=a id=b ID=c>',
  'eof-in-tag': '<div class="x',
  'p-br-end-at-integration-points': '<svg><title></p><desc>a</br>b</desc></svg><math><mi></p></mi></math><p><svg><foreignObject>x</p>y',
  'attributes-odd-syntax': '<div a="1"b=2 c = 3 d= e =f g/ h="&amp;&notin;&notx&#x41" =i "j k\'l<m>',
  'doctype-variants': '<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Strict//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd"><p>',
  'doctype-bogus': '<!doctypehtml SYSTEM x><p>',
  'deep-nesting': '<div>'.repeat(5000) + 'x',
  // Where parse5 8.1.1 is behind the HTML Standard (listed in parse5_diff.test.sh).
  'search-is-special': '<ul><li>a<search>b<li>c</search></ul>',
  'select-body-content': '<select><div>a</div><button>b</button><svg><rect/></svg><b>c</b><option>d</select>',
  'select-selectedcontent': '<select><button><selectedcontent></selectedcontent></button><option>x<option selected>y</select>',
};

function main() {
  const dir = process.argv[2];
  for (const [name, html] of Object.entries(SNIPPETS)) {
    fs.writeFileSync(path.join(dir, `snippet-${name}.html`), html);
  }
}

main();

// Interned tag names. Elements carry a Tag derived from their name (whatever their
// namespace), so the engine compares tags as integers; Tag::Other means "look at the name".
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace platform::html {

// One X(identifier, spelling) entry per interned tag. The list is expanded twice, into the Tag
// enum and into kTagNames, so each tag's enum value is also its index into kTagNames, and a new
// tag needs only one entry here. Spellings are compared exactly, so mixed-case and hyphenated ones
// such as "foreignObject" and "annotation-xml" must be written in the form lookupTag will be
// given.
#define QAE_HTML_TAGS(X)                                                                          \
  X(A, "a") X(Abbr, "abbr") X(Acronym, "acronym") X(Address, "address") X(Annotation, "annotation") \
  X(AnnotationXml, "annotation-xml") X(Applet, "applet") X(Area, "area") X(Article, "article")     \
  X(Aside, "aside") X(Audio, "audio") X(B, "b") X(Base, "base") X(Basefont, "basefont")            \
  X(Bdi, "bdi") X(Bdo, "bdo") X(Bgsound, "bgsound") X(Big, "big") X(Blink, "blink")                \
  X(Blockquote, "blockquote") X(Body, "body") X(Br, "br") X(Button, "button") X(Canvas, "canvas")  \
  X(Caption, "caption") X(Center, "center") X(Cite, "cite") X(Code, "code") X(Col, "col")          \
  X(Colgroup, "colgroup") X(Data, "data") X(Datalist, "datalist") X(Dd, "dd") X(Del, "del")        \
  X(Desc, "desc") X(Details, "details") X(Dfn, "dfn") X(Dialog, "dialog") X(Dir, "dir")            \
  X(Div, "div") X(Dl, "dl") X(Dt, "dt") X(Em, "em") X(Embed, "embed") X(Fieldset, "fieldset")      \
  X(Figcaption, "figcaption") X(Figure, "figure") X(Font, "font") X(Footer, "footer")              \
  X(ForeignObject, "foreignObject") X(Form, "form") X(Frame, "frame") X(Frameset, "frameset")      \
  X(H1, "h1") X(H2, "h2") X(H3, "h3") X(H4, "h4") X(H5, "h5") X(H6, "h6") X(Head, "head")          \
  X(Header, "header") X(Hgroup, "hgroup") X(Hr, "hr") X(Html, "html") X(I, "i") X(Iframe, "iframe") \
  X(Image, "image") X(Img, "img") X(Input, "input") X(Ins, "ins") X(Kbd, "kbd") X(Keygen, "keygen") \
  X(Label, "label") X(Legend, "legend") X(Li, "li") X(Link, "link") X(Listing, "listing")          \
  X(Main, "main") X(Malignmark, "malignmark") X(Map, "map") X(Mark, "mark") X(Marquee, "marquee")  \
  X(Math, "math") X(Menu, "menu") X(Meta, "meta") X(Meter, "meter") X(Mglyph, "mglyph")            \
  X(Mi, "mi") X(MjxContainer, "mjx-container") X(Mn, "mn") X(Mo, "mo") X(Ms, "ms")                 \
  X(Mtext, "mtext") X(Nav, "nav") X(Nobr, "nobr") X(Noembed, "noembed") X(Noframes, "noframes")    \
  X(Noscript, "noscript") X(Object, "object") X(Ol, "ol") X(Optgroup, "optgroup")                 \
  X(Option, "option") X(Output, "output") X(P, "p") X(Param, "param") X(Picture, "picture")        \
  X(Plaintext, "plaintext") X(Pre, "pre") X(Progress, "progress") X(Q, "q") X(Rb, "rb")            \
  X(Rp, "rp") X(Rt, "rt") X(Rtc, "rtc") X(Ruby, "ruby") X(S, "s") X(Samp, "samp")                  \
  X(Script, "script") X(Search, "search") X(Section, "section") X(Select, "select")                \
  X(Slot, "slot") X(Small, "small") X(Source, "source") X(Span, "span") X(Strike, "strike")        \
  X(Strong, "strong") X(Style, "style") X(Sub, "sub") X(Summary, "summary") X(Sup, "sup")          \
  X(Svg, "svg") X(Table, "table") X(Tbody, "tbody") X(Td, "td") X(Template, "template")            \
  X(Textarea, "textarea") X(Tfoot, "tfoot") X(Th, "th") X(Thead, "thead") X(Time, "time")          \
  X(Title, "title") X(Tr, "tr") X(Track, "track") X(Tt, "tt") X(U, "u") X(Ul, "ul") X(Var, "var")  \
  X(Video, "video") X(Wbr, "wbr") X(Xmp, "xmp")

// The uint16_t base keeps a Tag at two bytes. Values are dense from zero: A is 1 and kTagNames[1]
// is "a", and Count_ is one past the last interned tag, so it equals the length of kTagNames.
enum class Tag : uint16_t {
  // Zero, so a value-initialized Tag is Other.
  Other = 0,  // a name that is not interned: compare Node::name()
// Each entry expands to its identifier and a comma. The helper macro is undefined right after, so
// its name can be reused for the array below.
#define QAE_TAG_ENUM(id, text) id,
  QAE_HTML_TAGS(QAE_TAG_ENUM)
#undef QAE_TAG_ENUM
  Count_
};

// Exact, case-sensitive lookup ("foreignObject" is interned, "foreignobject" is not).
Tag lookupTag(std::string_view name);

// The interned names, by tag ("" for Tag::Other).
inline constexpr std::string_view kTagNames[] = {
    "",
#define QAE_TAG_NAME(id, text) text,
    QAE_HTML_TAGS(QAE_TAG_NAME)
#undef QAE_TAG_NAME
};
// This holds only because the leading "" pairs with Other. Dropping that entry, or adding one to
// the array alone, would shift every name off its tag and break tagName and the lookup table.
static_assert(std::size(kTagNames) == static_cast<size_t>(Tag::Count_));

// The interned name of a tag ("" for Tag::Other). In line: the parser names every element.
inline std::string_view tagName(Tag t) {
  const auto i = static_cast<size_t>(t);
  // A value at or past Count_, such as Tag::Count_ itself or an integer cast from outside the
  // list, gives an empty view instead of reading past the array.
  return i < std::size(kTagNames) ? kTagNames[i] : std::string_view();
}

}  // namespace platform::html

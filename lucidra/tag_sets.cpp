/*
 * Builds two tables at compile time, each holding one flag per tag, and answers whether a tag is
 * in a set by reading its flag. Img and Select are in both sets, so a tag can be block-level and
 * phrasing at once.
 */
#include "lucidra/tag_sets.h"

#include <array>
#include <initializer_list>

namespace lucidra {

using platform::html::Tag;

namespace {

using TagSet = std::array<bool, static_cast<size_t>(Tag::Count_)>;

// Sets each listed tag's flag and leaves every other flag false; listing a tag twice changes
// nothing.
constexpr TagSet makeTagSet(std::initializer_list<Tag> tags) {
  TagSet set{};
  for (Tag t : tags) set[static_cast<size_t>(t)] = true;
  return set;
}

constexpr TagSet kBlockLevelTags = makeTagSet({Tag::Blockquote, Tag::Dl, Tag::Div, Tag::Img, Tag::Ol,
                                               Tag::P, Tag::Pre, Tag::Table, Tag::Ul, Tag::Select});

constexpr TagSet kPhrasingTags = makeTagSet(
    {Tag::A,      Tag::Abbr,     Tag::Acronym,  Tag::Area,   Tag::Audio,  Tag::B,        Tag::Bdi,
     Tag::Bdo,    Tag::Big,      Tag::Blink,    Tag::Br,     Tag::Button, Tag::Canvas,   Tag::Cite,
     Tag::Code,   Tag::Data,     Tag::Datalist, Tag::Del,    Tag::Dfn,    Tag::Em,       Tag::Embed,
     Tag::Font,   Tag::I,        Tag::Img,      Tag::Input,  Tag::Ins,    Tag::Kbd,      Tag::Label,
     Tag::Link,   Tag::Map,      Tag::Mark,     Tag::Marquee, Tag::Meta,  Tag::Meter,    Tag::Noscript,
     Tag::Object, Tag::Output,   Tag::Progress, Tag::Q,      Tag::Ruby,   Tag::S,        Tag::Samp,
     Tag::Script, Tag::Select,   Tag::Slot,     Tag::Small,  Tag::Span,   Tag::Strike,   Tag::Strong,
     Tag::Sub,    Tag::Sup,      Tag::Template, Tag::Textarea, Tag::Time, Tag::Tt,       Tag::U,
     Tag::Var,    Tag::Wbr});

}  // namespace

// The tag serves directly as the array index, so it must lie below Tag::Count_.
bool isBlockLevelTag(Tag t) { return kBlockLevelTags[static_cast<size_t>(t)]; }
bool isPhrasingTag(Tag t) { return kPhrasingTags[static_cast<size_t>(t)]; }

}  // namespace lucidra

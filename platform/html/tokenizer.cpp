// The HTML tokenizer state machine. The whole (preprocessed) input is in memory, so the
// character-reference and end-tag states are written as bounded look-ahead instead of
// temporary buffers; the tokens they produce are the same.
#include "platform/html/tokenizer.h"

#include <cstring>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/html/entities.h"
#include "platform/html/input_stream.h"
#include "platform/text/ascii.h"
#include "platform/text/utf8.h"

namespace platform::html {

void Token::clear() {
  type = TokenType::EndOfFile;
  name = {};
  data = {};
  attrs.clear();
  selfClosing = false;
  forceQuirks = false;
  nameMissing = true;
  publicIdMissing = true;
  systemIdMissing = true;
  publicId = {};
  systemId = {};
}

namespace {

constexpr int kEof = -1;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Grouped so that each step function's states form one range (see step()).
enum class S : uint8_t {
  Data, RCDATA, RAWTEXT, ScriptData, PLAINTEXT,
  RCDATALessThan, RAWTEXTLessThan,
  ScriptDataLessThan, ScriptDataEscapeStart, ScriptDataEscapeStartDash,
  ScriptDataEscaped, ScriptDataEscapedDash, ScriptDataEscapedDashDash, ScriptDataEscapedLessThan,
  ScriptDataDoubleEscapeStart, ScriptDataDoubleEscaped, ScriptDataDoubleEscapedDash,
  ScriptDataDoubleEscapedDashDash, ScriptDataDoubleEscapedLessThan, ScriptDataDoubleEscapeEnd,
  TagOpen, EndTagOpen, TagName,
  BeforeAttrName, AttrName, AfterAttrName, BeforeAttrValue,
  AttrValueDoubleQuoted, AttrValueSingleQuoted, AttrValueUnquoted, AfterAttrValueQuoted,
  SelfClosingStartTag, BogusComment, MarkupDeclarationOpen,
  CommentStart, CommentStartDash, Comment, CommentLessThan, CommentLessThanBang,
  CommentLessThanBangDash, CommentLessThanBangDashDash, CommentEndDash, CommentEnd, CommentEndBang,
  Doctype, BeforeDoctypeName, DoctypeName, AfterDoctypeName,
  AfterDoctypePublicKeyword, BeforeDoctypePublicId, DoctypePublicIdDoubleQuoted,
  DoctypePublicIdSingleQuoted, AfterDoctypePublicId, BetweenDoctypePublicAndSystemIds,
  AfterDoctypeSystemKeyword, BeforeDoctypeSystemId, DoctypeSystemIdDoubleQuoted,
  DoctypeSystemIdSingleQuoted, AfterDoctypeSystemId, BogusDoctype,
  CDATASection, CDATASectionBracket, CDATASectionEnd,
};

bool isWs(int c) { return c == '\t' || c == '\n' || c == '\f' || c == ' '; }
bool isAlpha(int c) { return text::isUpperAscii(static_cast<char>(c)) || (c >= 'a' && c <= 'z'); }
bool isAlnum(int c) { return isAlpha(c) || (c >= '0' && c <= '9'); }

// Bytes that end a plain run in each text state.
// Built from a string literal; every byte of it counts, embedded NULs included.
struct StopSet {
  bool stop[256] = {};
  // The stop bytes themselves when there are at most three (the text and quoted-value
  // states), for the sixteen-bytes-at-a-time scan; `few` is 0 otherwise.
  char bytes[3] = {};
  int few = 0;
  template <size_t N>
  constexpr StopSet(const char (&chars)[N]) {
    for (size_t i = 0; i + 1 < N; ++i) stop[static_cast<unsigned char>(chars[i])] = true;
    if (N - 1 <= 3) {
      few = static_cast<int>(N - 1);
      for (size_t i = 0; i < 3; ++i) bytes[i] = chars[i < N - 1 ? i : 0];  // padded with the first
    }
  }
};

// The position of the first stop byte at or after pos (s.size() when none).
size_t findStop(const StopSet& stops, std::string_view s, size_t pos) {
#if defined(__SSE2__)
  // Text runs are most of a page's bytes: compare sixteen at once against each stop byte.
  if (stops.few > 0) {
    const __m128i a = _mm_set1_epi8(stops.bytes[0]);
    const __m128i b = _mm_set1_epi8(stops.bytes[1]);
    const __m128i c = _mm_set1_epi8(stops.bytes[2]);
    for (; pos + 16 <= s.size(); pos += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + pos));
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b)), _mm_cmpeq_epi8(v, c));
      if (const int mask = _mm_movemask_epi8(hit)) return pos + static_cast<size_t>(__builtin_ctz(mask));
    }
  }
#endif
  while (pos < s.size() && !stops.stop[static_cast<unsigned char>(s[pos])]) ++pos;
  return pos;
}
constexpr StopSet kDataStops("<&\0");
constexpr StopSet kRawStops("<\0");
constexpr StopSet kPlainStops("\0");
constexpr StopSet kEscapedStops("-<\0");
constexpr StopSet kDoubleQuotedStops("\"&\0");
constexpr StopSet kSingleQuotedStops("'&\0");
constexpr StopSet kCommentStops("<-\0");
constexpr StopSet kTagNameStops("\t\n\f />\0ABCDEFGHIJKLMNOPQRSTUVWXYZ");
constexpr StopSet kAttrNameStops("\t\n\f />=\0ABCDEFGHIJKLMNOPQRSTUVWXYZ");
constexpr StopSet kUnquotedStops("\t\n\f &>\0");

// findStop for the name stop sets, whose stops are no lower-case letters: names are
// mostly lower-case letters, so they are skipped eight at a time and only the other bytes
// (digits, '-', ':', the stops) looked up in the table.
constexpr bool stopsNoLowerCase(const StopSet& stops) {
  for (int c = 'a'; c <= 'z'; ++c)
    if (stops.stop[c]) return false;
  return true;
}
static_assert(stopsNoLowerCase(kTagNameStops) && stopsNoLowerCase(kAttrNameStops));

size_t findNameStop(const StopSet& stops, std::string_view s, size_t pos) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = kOnes * 0x80;
  while (pos + 8 <= s.size()) {
    uint64_t w;
    std::memcpy(&w, s.data() + pos, 8);
    // For a byte below 0x80 the sums carry into no other byte: the top bit of the first
    // is set from 'a' up, of the second from '{' up. Bytes from 0x80 up count as others.
    const uint64_t lowerCase = (w + kOnes * (0x80 - 'a')) & ~(w + kOnes * (0x80 - '{')) & ~w & kHigh;
    const uint64_t others = lowerCase ^ kHigh;
    if (others == 0) {
      pos += 8;
      continue;
    }
    pos += static_cast<size_t>(__builtin_ctzll(others)) / 8;
    if (stops.stop[static_cast<unsigned char>(s[pos])]) return pos;
    ++pos;
  }
  return findStop(stops, s, pos);
}

// The first byte at or after i that is not white space. Inside tags a run is usually one
// space, but most of the white-space bytes are in long runs (tags laid over indented
// lines), which are scanned sixteen bytes at a time.
constexpr StopSet kSpaceBytes("\t\n\f ");  // used for its table of white-space bytes
size_t skipSpace(const char* p, size_t n, size_t i) {
  if (i >= n || !kSpaceBytes.stop[static_cast<unsigned char>(p[i])]) return i;
  ++i;
  if (i >= n || !kSpaceBytes.stop[static_cast<unsigned char>(p[i])]) return i;
#if defined(__SSE2__)
  const __m128i sp = _mm_set1_epi8(' '), lf = _mm_set1_epi8('\n'), tab = _mm_set1_epi8('\t'), ff = _mm_set1_epi8('\f');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i ws = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, sp), _mm_cmpeq_epi8(v, lf)),
                                    _mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, ff)));
    if (const int other = _mm_movemask_epi8(ws) ^ 0xFFFF) return i + static_cast<size_t>(__builtin_ctz(other));
  }
#endif
  while (i < n && kSpaceBytes.stop[static_cast<unsigned char>(p[i])]) ++i;
  return i;
}

bool isTagState(S st) { return st >= S::TagOpen && st <= S::MarkupDeclarationOpen; }

// A token string under construction. Most strings of a page stand in the input exactly as
// they will be handed over (a text run, a lower-case tag name, a quoted value without
// references), so the string stays a view of the input while it grows by the input bytes
// that follow it, and moves into its own buffer at the first byte that does not (a
// decoded reference, a lowered letter, U+FFFD). The buffer keeps its capacity between tokens.
class GrowingText {
 public:
  // Appends the input bytes [p, p + n).
  void appendInput(const char* p, size_t n) {
    if (!owned_) {
      if (len_ == 0) {
        begin_ = p;
        len_ = n;
        return;
      }
      if (begin_ + len_ == p) {
        len_ += n;
        return;
      }
      own();
    }
    buf_.append(p, n);
  }
  // Appends bytes that are not the input's own at this place.
  void append(std::string_view text) {
    if (!owned_) own();
    buf_.append(text);
  }
  void push_back(char c) {
    if (!owned_) own();
    buf_.push_back(c);
  }
  bool empty() const { return owned_ ? buf_.empty() : len_ == 0; }
  // Whether the text is a view of the input (it lives as long as the input).
  bool isInput() const { return !owned_; }
  std::string_view view() const { return owned_ ? std::string_view(buf_) : std::string_view(begin_, len_); }
  void clear() {
    owned_ = false;
    len_ = 0;
    buf_.clear();
  }

 private:
  void own() {
    buf_.assign(begin_, len_);
    owned_ = true;
  }
  const char* begin_ = nullptr;
  size_t len_ = 0;
  bool owned_ = false;
  std::string buf_;
};

struct AttrText {
  GrowingText name;
  GrowingText value;
};

}  // namespace

struct Tokenizer::Impl {
  Impl(std::string_view input, InputText kind)
      : owned(std::make_unique<std::string>()), s(preprocessInput(input, *owned, kind)) {}

  std::unique_ptr<std::string> owned;  // the cleaned copy when the input needs one
  std::string_view s;
  size_t pos = 0;
  S state = S::Data;
  bool cdataAllowed = false;

  GrowingText chars;            // pending character run
  bool charsHandedOver = false; // `chars` went out as a token: cleared on the next call
  Token tok;          // the flags of the tag, comment or doctype being built; its strings
  GrowingText name;   // are set from these when it is complete
  GrowingText data;
  GrowingText publicId;
  GrowingText systemId;
  std::vector<AttrText> attrs;  // the first `nattrs` belong to the current tag
  size_t nattrs = 0;
  bool ready = false; // tok is complete and waits behind `chars`
  bool eof = false;
  bool flushOnly = false;  // hand over `chars` before going on
  // The name of the last start tag: a view of the text, or of lastStartTagCopy when the
  // name was not in the text as it stands.
  std::string_view lastStartTag;
  std::string lastStartTagCopy;
  std::string tmp;    // the script-data double-escape buffer

  bool dropAttr = false;  // the last attribute repeats an earlier name
  bool attrSetActive = false;
  std::unordered_set<std::string> attrNames;

  int cur() const { return pos < s.size() ? static_cast<unsigned char>(s[pos]) : kEof; }
  bool startsWith(std::string_view lit) const { return s.substr(pos, lit.size()) == lit; }
  bool startsWithIgnoreCase(std::string_view lit) const {
    if (s.size() - pos < lit.size()) return false;
    for (size_t i = 0; i < lit.size(); ++i)
      if (text::lowerAscii(static_cast<unsigned char>(s[pos + i])) != lit[i]) return false;
    return true;
  }
  // Tags are often laid out over several indented lines.
  void skipWs() { pos = skipSpace(s.data(), s.size(), pos); }
  // The input byte at pos, kept as it stands.
  void takeByte(GrowingText& dst) { dst.appendInput(s.data() + pos++, 1); }
  // The n input bytes just consumed, kept as they stand.
  void keepPrev(GrowingText& dst, size_t n) { dst.appendInput(s.data() + pos - n, n); }

  // Appends the run of bytes from pos up to the next stop byte.
  void takeRun(const StopSet& stops, GrowingText& dst) {
    const size_t start = pos;
    pos = findStop(stops, s, pos);
    dst.appendInput(s.data() + start, pos - start);
  }

  // ---- token construction ----
  void newToken(TokenType type) {
    tok.clear();
    tok.type = type;
    name.clear();
    data.clear();
  }
  void newTag(TokenType type) {
    newToken(type);
    nattrs = 0;
    dropAttr = false;
    attrSetActive = false;
  }
  void newComment() { newToken(TokenType::Comment); }
  void newDoctype() {
    newToken(TokenType::Doctype);
    publicId.clear();
    systemId.clear();
  }
  void emitCurrent() {
    tok.name = name.view();
    tok.data = data.view();
    if (tok.type == TokenType::StartTag || tok.type == TokenType::EndTag) {
      dropDuplicateAttr();
      if (tok.type == TokenType::StartTag) {
        if (name.isInput()) {
          lastStartTag = tok.name;
        } else {
          lastStartTagCopy = tok.name;
          lastStartTag = lastStartTagCopy;
        }
        for (size_t i = 0; i < nattrs; ++i) tok.attrs.push_back({attrs[i].name.view(), attrs[i].value.view()});
      } else {
        tok.selfClosing = false;  // end tags carry no attributes
      }
    } else if (tok.type == TokenType::Doctype) {
      tok.publicId = publicId.view();
      tok.systemId = systemId.view();
    }
    ready = true;
  }
  void emitTagAndReturnToData() {
    emitCurrent();
    state = S::Data;
  }
  void emitDoctypeQuirky() {
    tok.forceQuirks = true;
    emitCurrent();
  }
  void hitEof() { eof = true; }

  // ---- attributes ----
  void dropDuplicateAttr() {
    if (dropAttr) {
      --nattrs;
      dropAttr = false;
    }
  }
  void startAttr() {
    dropDuplicateAttr();
    if (nattrs == attrs.size()) attrs.emplace_back();
    attrs[nattrs].name.clear();
    attrs[nattrs].value.clear();
    ++nattrs;
  }
  GrowingText& attrName() { return attrs[nattrs - 1].name; }
  GrowingText& attrValue() { return attrs[nattrs - 1].value; }
  // Called when the attribute name is complete: a repeated name is parsed but dropped.
  void finishAttrName() {
    const size_t n = nattrs;
    const std::string_view name = attrs[n - 1].name.view();
    constexpr size_t kLinearLimit = 16;
    if (n <= kLinearLimit && !attrSetActive) {
      for (size_t i = 0; i + 1 < n; ++i)
        if (attrs[i].name.view() == name) {
          dropAttr = true;
          return;
        }
      return;
    }
    if (!attrSetActive) {  // many attributes: switch to a set to stay linear
      attrNames.clear();
      for (size_t i = 0; i + 1 < n; ++i) attrNames.emplace(attrs[i].name.view());
      attrSetActive = true;
    }
    if (!attrNames.emplace(name).second) dropAttr = true;
  }

  // ---- character references (pos is at the '&') ----
  void consumeCharRef(GrowingText& dst, bool inAttr) {
    const size_t amp = pos;
    ++pos;
    const int c = cur();
    if (c == '#') {
      consumeNumericRef(dst);
      return;
    }
    if (!isAlnum(c)) {
      dst.appendInput(s.data() + amp, 1);
      return;
    }
    // The named references that fill pages (JSON in data attributes, URLs) are decoded
    // without the table probe.
    if (c == 'q' && s.compare(pos, 5, "quot;") == 0) {
      dst.append("\"");
      pos += 5;
      return;
    }
    if (c == 'a' && s.compare(pos, 4, "amp;") == 0) {
      dst.append("&");
      pos += 4;
      return;
    }
    const auto ref = matchNamedReference(s.substr(pos));
    if (!ref) {
      // The ambiguous ampersand: the '&' and the alphanumerics stay as they are.
      dst.appendInput(s.data() + amp, 1);
      return;
    }
    const size_t len = ref->name.size();
    if (inAttr && ref->name.back() != ';' && pos + len < s.size()) {
      const int after = static_cast<unsigned char>(s[pos + len]);
      if (after == '=' || isAlnum(after)) {  // legacy attribute values keep the text
        dst.appendInput(s.data() + amp, len + 1);
        pos += len;
        return;
      }
    }
    dst.append(ref->replacement);
    pos += len;
  }
  void consumeNumericRef(GrowingText& dst) {
    size_t j = pos + 1;  // after '#'
    const bool hex = j < s.size() && (s[j] == 'x' || s[j] == 'X');
    if (hex) ++j;
    const size_t digits = j;
    uint64_t value = 0;
    while (j < s.size()) {
      const char d = s[j];
      int v;
      if (d >= '0' && d <= '9') v = d - '0';
      else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
      else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
      else break;
      value = value * (hex ? 16 : 10) + static_cast<uint64_t>(v);
      if (value > 0x10FFFF) value = 0x110000;  // saturate: stays out of range
      ++j;
    }
    if (j == digits) {  // no digits: "&#" or "&#x" stays as text
      dst.appendInput(s.data() + pos - 1, 1);
      return;
    }
    if (j < s.size() && s[j] == ';') ++j;
    char utf8[4];
    dst.append({utf8, text::encodeRune(numericReferenceValue(value), utf8)});
    pos = j;
  }

  // ---- end tags of RCDATA, RAWTEXT and script data (pos is after "</") ----
  // Returns true and builds the end tag when the letters form an appropriate end tag.
  bool tryAppropriateEndTag() {
    size_t j = pos;
    while (j < s.size() && isAlpha(static_cast<unsigned char>(s[j]))) ++j;
    const size_t len = j - pos;
    if (len == 0 || len != lastStartTag.size() || j >= s.size()) return false;
    for (size_t i = 0; i < len; ++i)
      if (text::lowerAscii(static_cast<unsigned char>(s[pos + i])) != lastStartTag[i]) return false;
    const int after = static_cast<unsigned char>(s[j]);
    if (!isWs(after) && after != '/' && after != '>') return false;
    newTag(TokenType::EndTag);
    if (s.substr(pos, len) == lastStartTag) name.appendInput(s.data() + pos, len);
    else name.append(lastStartTag);
    pos = j + 1;
    if (isWs(after)) state = S::BeforeAttrName;
    else if (after == '/') state = S::SelfClosingStartTag;
    else emitTagAndReturnToData();
    return true;
  }
  // "</" in a text state: an end tag, or the two characters as text.
  void endTagOrText(S textState) {
    ++pos;  // the '/'
    if (!tryAppropriateEndTag()) {
      keepPrev(chars, 2);
      state = textState;
    }
  }

  void step();
  // After a '<' in the data state.
  void openTag();
  void stepTag();
  void stepTagOnce();
  void readTagFast();
  void stepComment();
  void stepDoctype();
  void stepScript();
};

void Tokenizer::Impl::step() {
  const int c = cur();
  switch (state) {
    case S::Data:
      takeRun(kDataStops, chars);
      switch (cur()) {
        case kEof: hitEof(); break;
        case '<': ++pos; openTag(); break;
        case '&': consumeCharRef(chars, false); break;
        default: takeByte(chars); break;  // the tree builder drops the U+0000
      }
      return;
    case S::RCDATA:
      takeRun(kDataStops, chars);
      switch (cur()) {
        case kEof: hitEof(); break;
        case '<': ++pos; state = S::RCDATALessThan; break;
        case '&': consumeCharRef(chars, false); break;
        default: chars.append(kReplacement); ++pos; break;
      }
      return;
    case S::RAWTEXT:
    case S::ScriptData:
      takeRun(kRawStops, chars);
      switch (cur()) {
        case kEof: hitEof(); break;
        case '<': ++pos; state = state == S::RAWTEXT ? S::RAWTEXTLessThan : S::ScriptDataLessThan; break;
        default: chars.append(kReplacement); ++pos; break;
      }
      return;
    case S::PLAINTEXT:
      takeRun(kPlainStops, chars);
      if (cur() == kEof) {
        hitEof();
      } else {
        chars.append(kReplacement);
        ++pos;
      }
      return;
    case S::RCDATALessThan:
      if (c == '/') return endTagOrText(S::RCDATA);
      keepPrev(chars, 1);
      state = S::RCDATA;
      return;
    case S::RAWTEXTLessThan:
      if (c == '/') return endTagOrText(S::RAWTEXT);
      keepPrev(chars, 1);
      state = S::RAWTEXT;
      return;
    case S::CDATASection: {
      const size_t start = pos;
      while (pos < s.size() && s[pos] != ']') ++pos;
      chars.appendInput(s.data() + start, pos - start);  // U+0000 stays: the tree builder replaces it
      if (cur() == kEof) return hitEof();
      ++pos;
      state = S::CDATASectionBracket;
      return;
    }
    case S::CDATASectionBracket:
      if (c == ']') {
        ++pos;
        state = S::CDATASectionEnd;
      } else {
        keepPrev(chars, 1);
        state = S::CDATASection;
      }
      return;
    case S::CDATASectionEnd:
      if (c == ']') {
        ++pos;
        chars.push_back(']');
      } else if (c == '>') {
        ++pos;
        state = S::Data;
      } else {
        chars.append("]]");
        state = S::CDATASection;
      }
      return;
    default:
      break;
  }
  if (state >= S::ScriptDataLessThan && state <= S::ScriptDataDoubleEscapeEnd) return stepScript();
  if (state >= S::CommentStart && state <= S::CommentEndBang) return stepComment();
  if (state >= S::Doctype && state <= S::BogusDoctype) return stepDoctype();
  stepTag();
}

// "<name" and "</name" with a lower-case first letter (nearly every tag) go straight to the
// fast tag reader; whatever else follows the '<' steps through the tag open state.
void Tokenizer::Impl::openTag() {
  const bool end = pos < s.size() && s[pos] == '/';
  const size_t letter = pos + (end ? 1 : 0);
  if (letter < s.size() && s[letter] >= 'a' && s[letter] <= 'z') {
    pos = letter;
    newTag(end ? TokenType::EndTag : TokenType::StartTag);
    state = S::TagName;
    readTagFast();
    if (ready || eof || !isTagState(state)) return;
  } else {
    state = S::TagOpen;
  }
  stepTag();
}

// Tag open, tag names, attributes, bogus comments and the markup declaration.
[[gnu::always_inline]] inline void Tokenizer::Impl::stepTagOnce() {
  const int c = cur();
  switch (state) {
    case S::TagOpen:
      if (c == '!') {
        // Whether "<![CDATA[" opens a section depends on the tree builder's current node,
        // which pending characters may still change: hand them over first.
        if (!chars.empty() && s.substr(pos + 1, 7) == "[CDATA[") {
          --pos;
          state = S::Data;
          flushOnly = true;
          return;
        }
        ++pos;
        state = S::MarkupDeclarationOpen;
      } else if (c == '/') {
        ++pos;
        state = S::EndTagOpen;
      } else if (isAlpha(c)) {
        newTag(TokenType::StartTag);
        state = S::TagName;
        readTagFast();
      } else if (c == '?') {
        newComment();
        state = S::BogusComment;
      } else {
        keepPrev(chars, 1);  // the '<'
        state = S::Data;
      }
      return;
    case S::EndTagOpen:
      if (isAlpha(c)) {
        newTag(TokenType::EndTag);
        state = S::TagName;
        readTagFast();
      } else if (c == '>') {
        ++pos;
        state = S::Data;
      } else if (c == kEof) {
        keepPrev(chars, 2);
        hitEof();
      } else {
        newComment();
        state = S::BogusComment;
      }
      return;
    case S::TagName:
      takeRun(kTagNameStops, name);
      switch (const int d = cur()) {
        case kEof: hitEof(); break;
        case '\t': case '\n': case '\f': case ' ': ++pos; state = S::BeforeAttrName; break;
        case '/': ++pos; state = S::SelfClosingStartTag; break;
        case '>': ++pos; emitTagAndReturnToData(); break;
        case '\0': ++pos; name.append(kReplacement); break;
        default: ++pos; name.push_back(text::lowerAscii(d)); break;
      }
      return;
    case S::BeforeAttrName:
      if (isWs(c)) {
        skipWs();
      } else if (c == '/' || c == '>' || c == kEof) {
        state = S::AfterAttrName;
      } else {
        startAttr();
        if (c == '=') takeByte(attrName());
        state = S::AttrName;
      }
      return;
    case S::AttrName: {
      GrowingText& attr = attrName();
      while (true) {
        takeRun(kAttrNameStops, attr);
        const int d = cur();
        if (isWs(d) || d == '/' || d == '>' || d == kEof) {
          finishAttrName();
          state = S::AfterAttrName;
          return;
        }
        ++pos;
        if (d == '=') {
          finishAttrName();
          state = S::BeforeAttrValue;
          return;
        }
        if (d == '\0') attr.append(kReplacement);
        else attr.push_back(text::lowerAscii(d));
      }
    }
    case S::AfterAttrName:
      if (isWs(c)) {
        skipWs();
      } else if (c == '/') {
        ++pos;
        state = S::SelfClosingStartTag;
      } else if (c == '=') {
        ++pos;
        state = S::BeforeAttrValue;
      } else if (c == '>') {
        ++pos;
        emitTagAndReturnToData();
      } else if (c == kEof) {
        hitEof();
      } else {
        startAttr();
        state = S::AttrName;
      }
      return;
    case S::BeforeAttrValue:
      if (isWs(c)) {
        skipWs();
      } else if (c == '"') {
        ++pos;
        state = S::AttrValueDoubleQuoted;
      } else if (c == '\'') {
        ++pos;
        state = S::AttrValueSingleQuoted;
      } else if (c == '>') {
        ++pos;
        emitTagAndReturnToData();
      } else {
        state = S::AttrValueUnquoted;
      }
      return;
    case S::AttrValueDoubleQuoted:
    case S::AttrValueSingleQuoted: {
      const bool dq = state == S::AttrValueDoubleQuoted;
      takeRun(dq ? kDoubleQuotedStops : kSingleQuotedStops, attrValue());
      const int d = cur();
      if (d == kEof) {
        hitEof();
      } else if (d == '&') {
        consumeCharRef(attrValue(), true);
      } else if (d == '\0') {
        ++pos;
        attrValue().append(kReplacement);
      } else {
        ++pos;
        state = S::AfterAttrValueQuoted;
      }
      return;
    }
    case S::AttrValueUnquoted:
      takeRun(kUnquotedStops, attrValue());
      switch (const int d = cur()) {
        case kEof: hitEof(); break;
        case '&': consumeCharRef(attrValue(), true); break;
        case '>': ++pos; emitTagAndReturnToData(); break;
        case '\0': ++pos; attrValue().append(kReplacement); break;
        default: ++pos; state = S::BeforeAttrName; (void)d; break;  // white space
      }
      return;
    case S::AfterAttrValueQuoted:
      if (isWs(c)) {
        ++pos;
        state = S::BeforeAttrName;
      } else if (c == '/') {
        ++pos;
        state = S::SelfClosingStartTag;
      } else if (c == '>') {
        ++pos;
        emitTagAndReturnToData();
      } else if (c == kEof) {
        hitEof();
      } else {
        state = S::BeforeAttrName;
      }
      return;
    case S::SelfClosingStartTag:
      if (c == '>') {
        ++pos;
        tok.selfClosing = true;
        emitTagAndReturnToData();
      } else if (c == kEof) {
        hitEof();
      } else {
        state = S::BeforeAttrName;
      }
      return;
    case S::BogusComment: {
      const size_t start = pos;
      while (pos < s.size() && s[pos] != '>' && s[pos] != '\0') ++pos;
      data.appendInput(s.data() + start, pos - start);
      const int d = cur();
      if (d == kEof) {
        emitCurrent();
        hitEof();
      } else if (d == '\0') {
        ++pos;
        data.append(kReplacement);
      } else {
        ++pos;
        emitTagAndReturnToData();
      }
      return;
    }
    case S::MarkupDeclarationOpen:
      if (startsWith("--")) {
        pos += 2;
        newComment();
        state = S::CommentStart;
      } else if (startsWithIgnoreCase("doctype")) {
        pos += 7;
        state = S::Doctype;
      } else if (startsWith("[CDATA[")) {
        pos += 7;
        if (cdataAllowed) {
          state = S::CDATASection;
        } else {
          newComment();
          keepPrev(data, 7);  // "[CDATA["
          state = S::BogusComment;
        }
      } else {
        newComment();
        state = S::BogusComment;
      }
      return;
    default:
      return;
  }
}

// The common shapes of a tag read in straight-line loops instead of one state step per
// transition: lower-case names, white space, '=', quoted and unquoted values with
// references, "/>" and ">". Entered in the tag name state at the name's first letter; at
// anything else (upper-case letters, U+0000, the end of the input, a '=' where a name
// begins) it leaves `pos` and `state` where the state machine takes over, with what it
// read so far already in the token, so the tokens are the machine's.
void Tokenizer::Impl::readTagFast() {
  const char* const p = s.data();
  const size_t n = s.size();
  size_t i = findNameStop(kTagNameStops, s, pos);
  name.appendInput(p + pos, i - pos);
  if (i >= n) {
    pos = i;
    return;
  }
  switch (p[i]) {
    case '\t': case '\n': case '\f': case ' ': ++i; break;
    case '>': pos = i + 1; emitTagAndReturnToData(); return;
    case '/': break;  // handled at the top of the attribute loop
    default: pos = i; return;  // an upper-case letter or U+0000
  }
  for (;;) {
    // Before an attribute name (after a value, a name without value, or the tag name).
    i = skipSpace(p, n, i);
    if (i >= n) {
      pos = i;
      state = S::BeforeAttrName;
      return;
    }
    char c = p[i];
    if (c == '>') {
      pos = i + 1;
      emitTagAndReturnToData();
      return;
    }
    if (c == '/') {
      if (i + 1 < n && p[i + 1] == '>') {
        tok.selfClosing = true;
        pos = i + 2;
        emitTagAndReturnToData();
        return;
      }
      pos = i + 1;
      state = S::SelfClosingStartTag;
      return;
    }
    if (c == '=') {  // a name that begins with '='
      pos = i;
      state = S::BeforeAttrName;
      return;
    }
    // Attribute name.
    startAttr();
    const size_t nameStart = i;
    i = findNameStop(kAttrNameStops, s, i);
    attrName().appendInput(p + nameStart, i - nameStart);
    if (i >= n) {
      pos = i;
      state = S::AttrName;
      return;
    }
    c = p[i];
    if (c != '=' && c != '>' && c != '/' && !isWs(static_cast<unsigned char>(c))) {
      pos = i;  // an upper-case letter or U+0000
      state = S::AttrName;
      return;
    }
    finishAttrName();
    if (c != '=') {
      // After the name: a '=' may still follow the white space.
      i = skipSpace(p, n, i);
      if (i >= n || p[i] != '=') continue;  // ">", "/", the end, or the next attribute
    }
    // Before the value.
    ++i;
    i = skipSpace(p, n, i);
    if (i >= n) {
      pos = i;
      state = S::BeforeAttrValue;
      return;
    }
    c = p[i];
    if (c == '"' || c == '\'') {
      const bool dq = c == '"';
      const StopSet& stops = dq ? kDoubleQuotedStops : kSingleQuotedStops;
      ++i;
      for (;;) {
        const size_t start = i;
        i = findStop(stops, s, i);
        attrValue().appendInput(p + start, i - start);
        if (i < n && p[i] == c) break;
        pos = i;
        if (i < n && p[i] == '&') {
          consumeCharRef(attrValue(), true);
          i = pos;
          continue;
        }
        state = dq ? S::AttrValueDoubleQuoted : S::AttrValueSingleQuoted;  // U+0000 or the end
        return;
      }
      ++i;
      // After a quoted value every byte but white space, '>' and '/' begins the next
      // attribute as it does before an attribute name.
      continue;
    }
    if (c == '>') {
      pos = i + 1;
      emitTagAndReturnToData();
      return;
    }
    // Unquoted value.
    for (;;) {
      const size_t start = i;
      i = findStop(kUnquotedStops, s, i);
      attrValue().appendInput(p + start, i - start);
      if (i >= n) {
        pos = i;
        state = S::AttrValueUnquoted;
        return;
      }
      c = p[i];
      if (c == '&') {
        pos = i;
        consumeCharRef(attrValue(), true);
        i = pos;
        continue;
      }
      if (c == '>') {
        pos = i + 1;
        emitTagAndReturnToData();
        return;
      }
      if (c == '\0') {
        pos = i;
        state = S::AttrValueUnquoted;
        return;
      }
      ++i;  // white space
      break;
    }
  }
}

// A tag is read through all its states in one call: most of a page's state changes happen
// inside tags.
void Tokenizer::Impl::stepTag() {
  do stepTagOnce();
  while (!ready && !eof && !flushOnly && isTagState(state));
}

void Tokenizer::Impl::stepComment() {
  const int c = cur();
  GrowingText& d = data;
  switch (state) {
    case S::CommentStart:
      if (c == '-') {
        ++pos;
        state = S::CommentStartDash;
      } else if (c == '>') {
        ++pos;
        emitTagAndReturnToData();
      } else {
        state = S::Comment;
      }
      return;
    case S::CommentStartDash:
      if (c == '-') {
        ++pos;
        state = S::CommentEnd;
      } else if (c == '>') {
        ++pos;
        emitTagAndReturnToData();
      } else if (c == kEof) {
        emitCurrent();
        hitEof();
      } else {
        keepPrev(d, 1);  // the '-'
        state = S::Comment;
      }
      return;
    case S::Comment:
      takeRun(kCommentStops, d);
      switch (cur()) {
        case kEof: emitCurrent(); hitEof(); break;
        case '<': takeByte(d); state = S::CommentLessThan; break;
        case '-': ++pos; state = S::CommentEndDash; break;
        default: ++pos; d.append(kReplacement); break;
      }
      return;
    case S::CommentLessThan:
      if (c == '!') {
        takeByte(d);
        state = S::CommentLessThanBang;
      } else if (c == '<') {
        takeByte(d);
      } else {
        state = S::Comment;
      }
      return;
    case S::CommentLessThanBang:
      if (c == '-') {
        ++pos;
        state = S::CommentLessThanBangDash;
      } else {
        state = S::Comment;
      }
      return;
    case S::CommentLessThanBangDash:
      if (c == '-') {
        ++pos;
        state = S::CommentLessThanBangDashDash;
      } else {
        state = S::CommentEndDash;
      }
      return;
    case S::CommentLessThanBangDashDash:
      state = S::CommentEnd;  // "<!--" inside a comment is a parse error only
      return;
    case S::CommentEndDash:
      if (c == '-') {
        ++pos;
        state = S::CommentEnd;
      } else if (c == kEof) {
        emitCurrent();
        hitEof();
      } else {
        keepPrev(d, 1);  // the '-'
        state = S::Comment;
      }
      return;
    case S::CommentEnd:
      if (c == '>') {
        ++pos;
        emitTagAndReturnToData();
      } else if (c == '!') {
        ++pos;
        state = S::CommentEndBang;
      } else if (c == '-') {
        takeByte(d);
      } else if (c == kEof) {
        emitCurrent();
        hitEof();
      } else {
        keepPrev(d, 2);  // the "--"
        state = S::Comment;
      }
      return;
    case S::CommentEndBang:
      if (c == '-') {
        ++pos;
        d.append("--!");
        state = S::CommentEndDash;
      } else if (c == '>') {
        ++pos;
        emitTagAndReturnToData();
      } else if (c == kEof) {
        emitCurrent();
        hitEof();
      } else {
        d.append("--!");
        state = S::Comment;
      }
      return;
    default:
      return;
  }
}

void Tokenizer::Impl::stepDoctype() {
  const int c = cur();
  // The identifier being read in the quoted-id states.
  auto readId = [&](GrowingText& id, char quote, S after) {
    const size_t start = pos;
    while (pos < s.size() && s[pos] != quote && s[pos] != '>' && s[pos] != '\0') ++pos;
    id.appendInput(s.data() + start, pos - start);
    const int d = cur();
    if (d == kEof) {
      emitDoctypeQuirky();
      hitEof();
    } else if (d == '\0') {
      ++pos;
      id.append(kReplacement);
    } else if (d == '>') {
      ++pos;
      emitDoctypeQuirky();
      state = S::Data;
    } else {
      ++pos;
      state = after;
    }
  };
  auto openPublic = [&](char quote) {
    ++pos;
    tok.publicIdMissing = false;
    publicId.clear();
    state = quote == '"' ? S::DoctypePublicIdDoubleQuoted : S::DoctypePublicIdSingleQuoted;
  };
  auto openSystem = [&](char quote) {
    ++pos;
    tok.systemIdMissing = false;
    systemId.clear();
    state = quote == '"' ? S::DoctypeSystemIdDoubleQuoted : S::DoctypeSystemIdSingleQuoted;
  };
  // '>' and EOF end a doctype the same way in most states (quirky when `quirky`).
  // A doctype name byte (c, at pos): lower case, U+0000 replaced.
  auto takeNameByte = [&](int ch) {
    if (ch == '\0') {
      ++pos;
      name.append(kReplacement);
    } else if (text::isUpperAscii(ch)) {
      ++pos;
      name.push_back(text::lowerAscii(ch));
    } else {
      takeByte(name);
    }
  };
  auto endsHere = [&](bool quirky) {
    if (c == '>') {
      ++pos;
      if (quirky) tok.forceQuirks = true;
      emitTagAndReturnToData();
      return true;
    }
    if (c == kEof) {
      emitDoctypeQuirky();
      hitEof();
      return true;
    }
    return false;
  };
  switch (state) {
    case S::Doctype:
      if (isWs(c)) ++pos;
      if (c == kEof) {
        newDoctype();
        emitDoctypeQuirky();
        hitEof();
        return;
      }
      state = S::BeforeDoctypeName;
      return;
    case S::BeforeDoctypeName:
      if (isWs(c)) {
        ++pos;
        return;
      }
      newDoctype();
      if (endsHere(true)) return;
      tok.nameMissing = false;
      takeNameByte(c);
      state = S::DoctypeName;
      return;
    case S::DoctypeName:
      if (isWs(c)) {
        ++pos;
        state = S::AfterDoctypeName;
      } else if (!endsHere(false)) {
        takeNameByte(c);
      }
      return;
    case S::AfterDoctypeName:
      if (isWs(c)) {
        ++pos;
      } else if (endsHere(false)) {
      } else if (startsWithIgnoreCase("public")) {
        pos += 6;
        state = S::AfterDoctypePublicKeyword;
      } else if (startsWithIgnoreCase("system")) {
        pos += 6;
        state = S::AfterDoctypeSystemKeyword;
      } else {
        tok.forceQuirks = true;
        state = S::BogusDoctype;
      }
      return;
    case S::AfterDoctypePublicKeyword:
    case S::BeforeDoctypePublicId:
      if (isWs(c)) {
        ++pos;
        if (state == S::AfterDoctypePublicKeyword) state = S::BeforeDoctypePublicId;
      } else if (c == '"' || c == '\'') {
        openPublic(static_cast<char>(c));
      } else if (!endsHere(true)) {
        tok.forceQuirks = true;
        state = S::BogusDoctype;
      }
      return;
    case S::DoctypePublicIdDoubleQuoted:
      return readId(publicId, '"', S::AfterDoctypePublicId);
    case S::DoctypePublicIdSingleQuoted:
      return readId(publicId, '\'', S::AfterDoctypePublicId);
    case S::AfterDoctypePublicId:
    case S::BetweenDoctypePublicAndSystemIds:
      if (isWs(c)) {
        ++pos;
        state = S::BetweenDoctypePublicAndSystemIds;
      } else if (c == '"' || c == '\'') {
        openSystem(static_cast<char>(c));
      } else if (!endsHere(false)) {
        tok.forceQuirks = true;
        state = S::BogusDoctype;
      }
      return;
    case S::AfterDoctypeSystemKeyword:
    case S::BeforeDoctypeSystemId:
      if (isWs(c)) {
        ++pos;
        if (state == S::AfterDoctypeSystemKeyword) state = S::BeforeDoctypeSystemId;
      } else if (c == '"' || c == '\'') {
        openSystem(static_cast<char>(c));
      } else if (!endsHere(true)) {
        tok.forceQuirks = true;
        state = S::BogusDoctype;
      }
      return;
    case S::DoctypeSystemIdDoubleQuoted:
      return readId(systemId, '"', S::AfterDoctypeSystemId);
    case S::DoctypeSystemIdSingleQuoted:
      return readId(systemId, '\'', S::AfterDoctypeSystemId);
    case S::AfterDoctypeSystemId:
      if (isWs(c)) {
        ++pos;
      } else if (!endsHere(false)) {
        state = S::BogusDoctype;  // a parse error, but not a quirky one
      }
      return;
    case S::BogusDoctype:
      while (pos < s.size() && s[pos] != '>') ++pos;
      if (cur() == kEof) {
        emitCurrent();
        hitEof();
      } else {
        ++pos;
        emitTagAndReturnToData();
      }
      return;
    default:
      return;
  }
}

// The script-data states: "<!--" escapes, and "<script" inside an escape.
void Tokenizer::Impl::stepScript() {
  const int c = cur();
  auto nulOrEof = [&](S next) {
    if (c == kEof) {
      hitEof();
    } else {
      ++pos;
      chars.append(kReplacement);
      state = next;
    }
  };
  switch (state) {
    case S::ScriptDataLessThan:
      if (c == '/') return endTagOrText(S::ScriptData);
      if (c == '!') {
        ++pos;
        keepPrev(chars, 2);
        state = S::ScriptDataEscapeStart;
        return;
      }
      keepPrev(chars, 1);
      state = S::ScriptData;
      return;
    case S::ScriptDataEscapeStart:
    case S::ScriptDataEscapeStartDash:
      if (c == '-') {
        ++pos;
        keepPrev(chars, 1);
        state = state == S::ScriptDataEscapeStart ? S::ScriptDataEscapeStartDash : S::ScriptDataEscapedDashDash;
      } else {
        state = S::ScriptData;
      }
      return;
    case S::ScriptDataEscaped:
    case S::ScriptDataDoubleEscaped: {
      const bool dbl = state == S::ScriptDataDoubleEscaped;
      takeRun(kEscapedStops, chars);
      const int d = cur();
      if (d == '-') {
        ++pos;
        keepPrev(chars, 1);
        state = dbl ? S::ScriptDataDoubleEscapedDash : S::ScriptDataEscapedDash;
      } else if (d == '<') {
        ++pos;
        if (dbl) keepPrev(chars, 1);
        state = dbl ? S::ScriptDataDoubleEscapedLessThan : S::ScriptDataEscapedLessThan;
      } else if (d == kEof) {
        hitEof();
      } else {
        ++pos;
        chars.append(kReplacement);
      }
      return;
    }
    case S::ScriptDataEscapedDash:
    case S::ScriptDataEscapedDashDash:
    case S::ScriptDataDoubleEscapedDash:
    case S::ScriptDataDoubleEscapedDashDash: {
      const bool dbl = state == S::ScriptDataDoubleEscapedDash || state == S::ScriptDataDoubleEscapedDashDash;
      const bool dashDash = state == S::ScriptDataEscapedDashDash || state == S::ScriptDataDoubleEscapedDashDash;
      const S body = dbl ? S::ScriptDataDoubleEscaped : S::ScriptDataEscaped;
      if (c == '-') {
        ++pos;
        keepPrev(chars, 1);
        state = dbl ? S::ScriptDataDoubleEscapedDashDash : S::ScriptDataEscapedDashDash;
      } else if (c == '<') {
        ++pos;
        if (dbl) keepPrev(chars, 1);
        state = dbl ? S::ScriptDataDoubleEscapedLessThan : S::ScriptDataEscapedLessThan;
      } else if (c == '>' && dashDash) {
        ++pos;
        keepPrev(chars, 1);
        state = S::ScriptData;
      } else if (c == '\0' || c == kEof) {
        nulOrEof(body);
      } else {
        takeByte(chars);
        state = body;
      }
      return;
    }
    case S::ScriptDataEscapedLessThan:
      if (c == '/') return endTagOrText(S::ScriptDataEscaped);
      keepPrev(chars, 1);
      if (isAlpha(c)) {
        tmp.clear();
        state = S::ScriptDataDoubleEscapeStart;
      } else {
        state = S::ScriptDataEscaped;
      }
      return;
    case S::ScriptDataDoubleEscapeStart:
    case S::ScriptDataDoubleEscapeEnd: {
      const bool start = state == S::ScriptDataDoubleEscapeStart;
      if (isWs(c) || c == '/' || c == '>') {
        takeByte(chars);
        const bool script = tmp == "script";
        if (start) state = script ? S::ScriptDataDoubleEscaped : S::ScriptDataEscaped;
        else state = script ? S::ScriptDataEscaped : S::ScriptDataDoubleEscaped;
      } else if (isAlpha(c)) {
        takeByte(chars);
        if (tmp.size() < 8) tmp.push_back(text::lowerAscii(c));  // only "script" matters
      } else {
        state = start ? S::ScriptDataEscaped : S::ScriptDataDoubleEscaped;
      }
      return;
    }
    case S::ScriptDataDoubleEscapedLessThan:
      if (c == '/') {
        ++pos;
        keepPrev(chars, 1);
        tmp.clear();
        state = S::ScriptDataDoubleEscapeEnd;
      } else {
        state = S::ScriptDataDoubleEscaped;
      }
      return;
    default:
      return;
  }
}

Tokenizer::Tokenizer(std::string_view input, InputText kind) : impl_(new Impl(input, kind)) {}
Tokenizer::~Tokenizer() { delete impl_; }

void Tokenizer::setState(State s) {
  switch (s) {
    case State::Data: impl_->state = S::Data; break;
    case State::RCDATA: impl_->state = S::RCDATA; break;
    case State::RAWTEXT: impl_->state = S::RAWTEXT; break;
    case State::ScriptData: impl_->state = S::ScriptData; break;
    case State::PLAINTEXT: impl_->state = S::PLAINTEXT; break;
  }
}

void Tokenizer::setCdataAllowed(bool allowed) { impl_->cdataAllowed = allowed; }

std::string_view Tokenizer::text() const { return impl_->s; }

std::unique_ptr<std::string> Tokenizer::releaseText() {
  if (!impl_->owned || impl_->owned->empty() || impl_->s.data() != impl_->owned->data()) return nullptr;
  return std::move(impl_->owned);
}

void Tokenizer::next(Token& out) {
  Impl& t = *impl_;
  if (t.charsHandedOver) {  // the caller is done with the last run
    t.chars.clear();
    t.charsHandedOver = false;
  }
  while (!t.ready && !t.eof && !t.flushOnly) t.step();
  t.flushOnly = false;
  if (!t.chars.empty()) {
    out.clear();
    out.type = TokenType::Character;
    out.data = t.chars.view();
    t.charsHandedOver = true;
    return;
  }
  if (t.ready) {
    // Field by field: the attribute list's storage goes back and forth, the rest is copied.
    Token& tok = t.tok;
    out.type = tok.type;
    out.name = tok.name;
    out.data = tok.data;
    out.attrs.swap(tok.attrs);
    out.selfClosing = tok.selfClosing;
    out.forceQuirks = tok.forceQuirks;
    out.nameMissing = tok.nameMissing;
    out.publicIdMissing = tok.publicIdMissing;
    out.systemIdMissing = tok.systemIdMissing;
    out.publicId = tok.publicId;
    out.systemId = tok.systemId;
    t.ready = false;
    return;
  }
  out.clear();
  out.type = TokenType::EndOfFile;
}

}  // namespace platform::html

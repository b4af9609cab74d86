// The HTML tokenizer state machine. The whole (preprocessed) input is in memory, so the
// character-reference and end-tag states are written as bounded look-ahead instead of
// temporary buffers; the tokens they produce are the same.
#include "platform/html/tokenizer.h"

#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/html/entities.h"
#include "platform/html/input_stream.h"

namespace platform::html {

void Token::clear() {
  type = TokenType::EndOfFile;
  name.clear();
  data.clear();
  attrs.clear();
  selfClosing = false;
  forceQuirks = false;
  nameMissing = true;
  publicIdMissing = true;
  systemIdMissing = true;
  publicId.clear();
  systemId.clear();
}

namespace {

constexpr int kEof = -1;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

enum class S : uint8_t {
  Data, RCDATA, RAWTEXT, ScriptData, PLAINTEXT,
  TagOpen, EndTagOpen, TagName,
  RCDATALessThan, RAWTEXTLessThan,
  ScriptDataLessThan, ScriptDataEscapeStart, ScriptDataEscapeStartDash,
  ScriptDataEscaped, ScriptDataEscapedDash, ScriptDataEscapedDashDash, ScriptDataEscapedLessThan,
  ScriptDataDoubleEscapeStart, ScriptDataDoubleEscaped, ScriptDataDoubleEscapedDash,
  ScriptDataDoubleEscapedDashDash, ScriptDataDoubleEscapedLessThan, ScriptDataDoubleEscapeEnd,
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
bool isUpper(int c) { return c >= 'A' && c <= 'Z'; }
bool isAlpha(int c) { return isUpper(c) || (c >= 'a' && c <= 'z'); }
bool isAlnum(int c) { return isAlpha(c) || (c >= '0' && c <= '9'); }
char lower(int c) { return static_cast<char>(isUpper(c) ? c + 32 : c); }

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

}  // namespace

struct Tokenizer::Impl {
  explicit Impl(std::string_view input) : s(preprocessInput(input, owned)) {}

  std::string owned;
  std::string_view s;
  size_t pos = 0;
  S state = S::Data;
  bool cdataAllowed = false;

  std::string chars;  // pending character run
  Token tok;          // the tag, comment or doctype being built
  bool ready = false; // tok is complete and waits behind `chars`
  bool eof = false;
  bool flushOnly = false;  // hand over `chars` before going on
  std::string lastStartTag;
  std::string tmp;    // the script-data double-escape buffer

  bool dropAttr = false;  // the last attribute repeats an earlier name
  bool attrSetActive = false;
  std::unordered_set<std::string> attrNames;

  int cur() const { return pos < s.size() ? static_cast<unsigned char>(s[pos]) : kEof; }
  bool startsWith(std::string_view lit) const { return s.substr(pos, lit.size()) == lit; }
  bool startsWithIgnoreCase(std::string_view lit) const {
    if (s.size() - pos < lit.size()) return false;
    for (size_t i = 0; i < lit.size(); ++i)
      if (lower(static_cast<unsigned char>(s[pos + i])) != lit[i]) return false;
    return true;
  }

  // Appends the run of bytes from pos up to the next stop byte.
  void takeRun(const StopSet& stops, std::string& dst) {
    const size_t start = pos;
    pos = findStop(stops, s, pos);
    dst.append(s.substr(start, pos - start));
  }

  // ---- token construction ----
  void newTag(TokenType type) {
    tok.clear();
    tok.type = type;
    dropAttr = false;
    attrSetActive = false;
  }
  void newComment() {
    tok.clear();
    tok.type = TokenType::Comment;
  }
  void newDoctype() {
    tok.clear();
    tok.type = TokenType::Doctype;
  }
  void emitCurrent() {
    if (tok.type == TokenType::StartTag || tok.type == TokenType::EndTag) {
      dropDuplicateAttr();
      if (tok.type == TokenType::StartTag) {
        lastStartTag = tok.name;
      } else {
        tok.attrs.clear();  // end tags carry no attributes
        tok.selfClosing = false;
      }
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
      tok.attrs.pop_back();
      dropAttr = false;
    }
  }
  void startAttr() {
    dropDuplicateAttr();
    tok.attrs.emplace_back();
  }
  // Called when the attribute name is complete: a repeated name is parsed but dropped.
  void finishAttrName() {
    const size_t n = tok.attrs.size();
    const std::string& name = tok.attrs.back().name;
    constexpr size_t kLinearLimit = 16;
    if (n <= kLinearLimit && !attrSetActive) {
      for (size_t i = 0; i + 1 < n; ++i)
        if (tok.attrs[i].name == name) {
          dropAttr = true;
          return;
        }
      return;
    }
    if (!attrSetActive) {  // many attributes: switch to a set to stay linear
      attrNames.clear();
      for (size_t i = 0; i + 1 < n; ++i) attrNames.insert(tok.attrs[i].name);
      attrSetActive = true;
    }
    if (!attrNames.insert(name).second) dropAttr = true;
  }
  std::string& attrValue() { return tok.attrs.back().value; }

  // ---- character references (pos is at the '&') ----
  void consumeCharRef(std::string& dst, bool inAttr) {
    ++pos;
    const int c = cur();
    if (c == '#') {
      consumeNumericRef(dst);
      return;
    }
    if (!isAlnum(c)) {
      dst.push_back('&');
      return;
    }
    const NamedReference* ref = matchNamedReference(s.substr(pos));
    if (!ref) {
      // The ambiguous ampersand: the '&' and the alphanumerics stay as they are.
      dst.push_back('&');
      return;
    }
    const size_t len = ref->name.size();
    if (inAttr && ref->name.back() != ';' && pos + len < s.size()) {
      const int after = static_cast<unsigned char>(s[pos + len]);
      if (after == '=' || isAlnum(after)) {  // legacy attribute values keep the text
        dst.push_back('&');
        dst.append(s.substr(pos, len));
        pos += len;
        return;
      }
    }
    dst.append(ref->replacement);
    pos += len;
  }
  void consumeNumericRef(std::string& dst) {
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
      dst.push_back('&');
      return;
    }
    if (j < s.size() && s[j] == ';') ++j;
    appendUtf8(dst, numericReferenceValue(value));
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
      if (lower(static_cast<unsigned char>(s[pos + i])) != lastStartTag[i]) return false;
    const int after = static_cast<unsigned char>(s[j]);
    if (!isWs(after) && after != '/' && after != '>') return false;
    newTag(TokenType::EndTag);
    tok.name = lastStartTag;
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
      chars.append("</");
      state = textState;
    }
  }

  void step();
  void stepTag();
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
        case '<': ++pos; state = S::TagOpen; break;
        case '&': consumeCharRef(chars, false); break;
        default: chars.push_back('\0'); ++pos; break;  // the tree builder drops it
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
      chars.push_back('<');
      state = S::RCDATA;
      return;
    case S::RAWTEXTLessThan:
      if (c == '/') return endTagOrText(S::RAWTEXT);
      chars.push_back('<');
      state = S::RAWTEXT;
      return;
    case S::CDATASection: {
      const size_t start = pos;
      while (pos < s.size() && s[pos] != ']') ++pos;
      chars.append(s.substr(start, pos - start));  // U+0000 stays: the tree builder replaces it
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
        chars.push_back(']');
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

// Tag open, tag names, attributes, bogus comments and the markup declaration.
void Tokenizer::Impl::stepTag() {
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
      } else if (c == '?') {
        newComment();
        state = S::BogusComment;
      } else {
        chars.push_back('<');
        state = S::Data;
      }
      return;
    case S::EndTagOpen:
      if (isAlpha(c)) {
        newTag(TokenType::EndTag);
        state = S::TagName;
      } else if (c == '>') {
        ++pos;
        state = S::Data;
      } else if (c == kEof) {
        chars.append("</");
        hitEof();
      } else {
        newComment();
        state = S::BogusComment;
      }
      return;
    case S::TagName:
      takeRun(kTagNameStops, tok.name);
      switch (const int d = cur()) {
        case kEof: hitEof(); break;
        case '\t': case '\n': case '\f': case ' ': ++pos; state = S::BeforeAttrName; break;
        case '/': ++pos; state = S::SelfClosingStartTag; break;
        case '>': ++pos; emitTagAndReturnToData(); break;
        case '\0': ++pos; tok.name.append(kReplacement); break;
        default: ++pos; tok.name.push_back(lower(d)); break;
      }
      return;
    case S::BeforeAttrName:
      if (isWs(c)) {
        ++pos;
      } else if (c == '/' || c == '>' || c == kEof) {
        state = S::AfterAttrName;
      } else {
        startAttr();
        if (c == '=') {
          tok.attrs.back().name.push_back('=');
          ++pos;
        }
        state = S::AttrName;
      }
      return;
    case S::AttrName: {
      std::string& name = tok.attrs.back().name;
      while (true) {
        takeRun(kAttrNameStops, name);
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
        if (d == '\0') name.append(kReplacement);
        else name.push_back(lower(d));
      }
    }
    case S::AfterAttrName:
      if (isWs(c)) {
        ++pos;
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
        ++pos;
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
      while (pos < s.size() && s[pos] != '>' && s[pos] != '\0') tok.data.push_back(s[pos++]);
      const int d = cur();
      if (d == kEof) {
        emitCurrent();
        hitEof();
      } else if (d == '\0') {
        ++pos;
        tok.data.append(kReplacement);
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
          tok.data = "[CDATA[";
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

void Tokenizer::Impl::stepComment() {
  const int c = cur();
  std::string& d = tok.data;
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
        d.push_back('-');
        state = S::Comment;
      }
      return;
    case S::Comment:
      takeRun(kCommentStops, d);
      switch (cur()) {
        case kEof: emitCurrent(); hitEof(); break;
        case '<': ++pos; d.push_back('<'); state = S::CommentLessThan; break;
        case '-': ++pos; state = S::CommentEndDash; break;
        default: ++pos; d.append(kReplacement); break;
      }
      return;
    case S::CommentLessThan:
      if (c == '!') {
        ++pos;
        d.push_back('!');
        state = S::CommentLessThanBang;
      } else if (c == '<') {
        ++pos;
        d.push_back('<');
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
        d.push_back('-');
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
        ++pos;
        d.push_back('-');
      } else if (c == kEof) {
        emitCurrent();
        hitEof();
      } else {
        d.append("--");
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
  auto readId = [&](std::string& id, char quote, S after) {
    while (pos < s.size() && s[pos] != quote && s[pos] != '>' && s[pos] != '\0') id.push_back(s[pos++]);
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
    tok.publicId.clear();
    state = quote == '"' ? S::DoctypePublicIdDoubleQuoted : S::DoctypePublicIdSingleQuoted;
  };
  auto openSystem = [&](char quote) {
    ++pos;
    tok.systemIdMissing = false;
    tok.systemId.clear();
    state = quote == '"' ? S::DoctypeSystemIdDoubleQuoted : S::DoctypeSystemIdSingleQuoted;
  };
  // '>' and EOF end a doctype the same way in most states (quirky when `quirky`).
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
      ++pos;
      if (c == '\0') tok.name.append(kReplacement);
      else tok.name.push_back(lower(c));
      state = S::DoctypeName;
      return;
    case S::DoctypeName:
      if (isWs(c)) {
        ++pos;
        state = S::AfterDoctypeName;
      } else if (!endsHere(false)) {
        ++pos;
        if (c == '\0') tok.name.append(kReplacement);
        else tok.name.push_back(lower(c));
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
      return readId(tok.publicId, '"', S::AfterDoctypePublicId);
    case S::DoctypePublicIdSingleQuoted:
      return readId(tok.publicId, '\'', S::AfterDoctypePublicId);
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
      return readId(tok.systemId, '"', S::AfterDoctypeSystemId);
    case S::DoctypeSystemIdSingleQuoted:
      return readId(tok.systemId, '\'', S::AfterDoctypeSystemId);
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
        chars.append("<!");
        state = S::ScriptDataEscapeStart;
        return;
      }
      chars.push_back('<');
      state = S::ScriptData;
      return;
    case S::ScriptDataEscapeStart:
    case S::ScriptDataEscapeStartDash:
      if (c == '-') {
        ++pos;
        chars.push_back('-');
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
        chars.push_back('-');
        state = dbl ? S::ScriptDataDoubleEscapedDash : S::ScriptDataEscapedDash;
      } else if (d == '<') {
        ++pos;
        if (dbl) chars.push_back('<');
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
        chars.push_back('-');
        state = dbl ? S::ScriptDataDoubleEscapedDashDash : S::ScriptDataEscapedDashDash;
      } else if (c == '<') {
        ++pos;
        if (dbl) chars.push_back('<');
        state = dbl ? S::ScriptDataDoubleEscapedLessThan : S::ScriptDataEscapedLessThan;
      } else if (c == '>' && dashDash) {
        ++pos;
        chars.push_back('>');
        state = S::ScriptData;
      } else if (c == '\0' || c == kEof) {
        nulOrEof(body);
      } else {
        ++pos;
        chars.push_back(static_cast<char>(c));
        state = body;
      }
      return;
    }
    case S::ScriptDataEscapedLessThan:
      if (c == '/') return endTagOrText(S::ScriptDataEscaped);
      chars.push_back('<');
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
        ++pos;
        chars.push_back(static_cast<char>(c));
        const bool script = tmp == "script";
        if (start) state = script ? S::ScriptDataDoubleEscaped : S::ScriptDataEscaped;
        else state = script ? S::ScriptDataEscaped : S::ScriptDataDoubleEscaped;
      } else if (isAlpha(c)) {
        ++pos;
        chars.push_back(static_cast<char>(c));
        if (tmp.size() < 8) tmp.push_back(lower(c));  // only "script" matters
      } else {
        state = start ? S::ScriptDataEscaped : S::ScriptDataDoubleEscaped;
      }
      return;
    }
    case S::ScriptDataDoubleEscapedLessThan:
      if (c == '/') {
        ++pos;
        chars.push_back('/');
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

Tokenizer::Tokenizer(std::string_view input) : impl_(new Impl(input)) {}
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

void Tokenizer::next(Token& out) {
  Impl& t = *impl_;
  while (!t.ready && !t.eof && !t.flushOnly) t.step();
  t.flushOnly = false;
  if (!t.chars.empty()) {
    out.clear();
    out.type = TokenType::Character;
    out.data.swap(t.chars);  // the old buffer of `out` becomes the next run's buffer
    t.chars.clear();
    return;
  }
  if (t.ready) {
    std::swap(out, t.tok);
    t.ready = false;
    return;
  }
  out.clear();
  out.type = TokenType::EndOfFile;
}

}  // namespace platform::html

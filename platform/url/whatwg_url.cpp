/*
 * Serialises an input URL by the WHATWG rules for the special schemes in one forward pass: input
 * clean-up, then the scheme, then the authority split into user information, host and port, then
 * path segments, query and fragment, each part percent-encoded by its own set. Host text goes
 * through parseHost, which sends bracketed text to parseIPv6 (inet_pton, then canonical
 * compression) and runs the rest through percentDecode and toASCII, handing names whose last label
 * is numeric to parseIPv4. The helpers share no state, and a failure at any stage returns its
 * Error at once with no partial output.
 */
#include "platform/url/whatwg_url.h"

#include <arpa/inet.h>

#include <cstdint>
#include <vector>

#include "platform/text/ascii.h"
#include "platform/url/idna.h"

namespace platform::url {

namespace {

bool isHex(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
// Only meaningful after isHex has held: (c | 0x20) folds 'A'..'F' onto 'a'..'f', so 'B' gives 11.
int hexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

enum class Set { Userinfo, Path, Query, Fragment };

// Whether a byte is percent-encoded in the given set (C0 controls and non-ASCII always).
bool inSet(unsigned char c, Set set) {
  // Bytes below 0x20 and from 0x7f up are encoded in every set, which covers each byte of a
  // multi-byte UTF-8 sequence as well.
  if (c < 0x20 || c > 0x7e) return true;
  switch (set) {
    case Set::Fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case Set::Query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '\'';
    case Set::Path:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' || c == '{' ||
             c == '}';
    case Set::Userinfo:
      // The widest set: the path set plus the separators that would otherwise split user, password
      // and host apart.
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' || c == '{' ||
             c == '}' || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' ||
             c == ']' || c == '^' || c == '|';
  }
  return false;
}

// Percent-encodes by the set; a "%" that does not start an escape becomes "%25".
void encodeInto(std::string& out, std::string_view s, Set set) {
  static const char* hex = "0123456789ABCDEF";
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = s[i];
    // An existing escape such as "%2F" is copied as written, neither re-encoded nor
    // case-normalised; a lone "%", "%zz" or a "%4" at the very end becomes "%25" followed by the
    // rest.
    bool escape = i + 2 < s.size() && isHex(s[i + 1]) && isHex(s[i + 2]);
    if (c == '%' && !escape) {
      out += "%25";
    } else if (inSet(c, set)) {
      out += '%';
      // Upper-case hex digits, so 0x7f is written as "%7F".
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
}

std::string percentDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Only a complete escape is decoded: "%41%42" gives "AB", while "%zz" or a trailing "%4" stays
    // as written.
    if (s[i] == '%' && i + 2 < s.size() && isHex(s[i + 1]) && isHex(s[i + 2])) {
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Checked on the result of decoding and toASCII, so an escaped "%2F" in the input cannot reach the
// output as a "/".
bool forbiddenDomainCodePoint(unsigned char c) {
  return c <= 0x20 || c == '#' || c == '/' || c == ':' || c == '<' || c == '>' || c == '?' || c == '@' || c == '[' ||
         c == '\\' || c == ']' || c == '^' || c == '|' || c == '%' || c == 0x7f;
}

// One IPv4 part: decimal, octal (leading 0) or hex (0x); false when not a number.
bool ipv4Number(std::string_view s, uint64_t& v) {
  int radix = 10;
  // A "0x" or "0X" prefix selects hex and a lone leading "0" octal: "0x1A" gives 26, "017" gives
  // 15, and "08" fails because 8 is not below the radix.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) radix = 16, s.remove_prefix(2);
  else if (s.size() >= 2 && s[0] == '0') radix = 8, s.remove_prefix(1);
  v = 0;
  if (s.empty()) return radix != 10;  // "0x" alone is zero
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (radix == 16 && isHex(c)) d = hexValue(c);
    else return false;
    if (d >= radix) return false;
    // With v clamped at 2^40 below, v * 16 + 15 stays far inside 64 bits however many digits
    // follow.
    v = v * radix + d;
    if (v > (uint64_t{1} << 40)) v = uint64_t{1} << 40;  // large enough to fail later
  }
  return true;
}

// Splits at every dot and keeps empty pieces: "a..b." gives "a", "", "b", ""; an empty input gives
// one empty piece, so callers can always use back().
std::vector<std::string_view> splitDots(std::string_view s) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

bool endsInNumber(std::string_view host) {
  auto parts = splitDots(host);
  // One trailing dot is ignored, so "1.2.3.4." ends in "4"; "" and "." never end in a number.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  // The last label counts as a number when it is all decimal digits or a valid hex form such as
  // "0x1f"; "example.123" therefore goes to parseIPv4 and fails there.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  uint64_t v;
  return last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') && ipv4Number(last, v);
}

Result<std::string> parseIPv4(std::string_view host) {
  auto parts = splitDots(host);
  // As in endsInNumber, one trailing dot is dropped; a second one leaves an empty part that fails
  // below.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return Error("invalid IPv4 address");
  std::vector<uint64_t> nums;
  for (std::string_view p : parts) {
    uint64_t v;
    if (p.empty() || !ipv4Number(p, v)) return Error("invalid IPv4 address");
    nums.push_back(v);
  }
  for (size_t i = 0; i + 1 < nums.size(); ++i)
    if (nums[i] > 255) return Error("invalid IPv4 address");
  if (nums.back() >= (uint64_t{1} << (8 * (5 - nums.size())))) return Error("invalid IPv4 address");
  uint64_t ipv4 = nums.back();
  for (size_t i = 0; i + 1 < nums.size(); ++i) ipv4 += nums[i] << (8 * (3 - i));
  return std::to_string((ipv4 >> 24) & 255) + "." + std::to_string((ipv4 >> 16) & 255) + "." +
         std::to_string((ipv4 >> 8) & 255) + "." + std::to_string(ipv4 & 255);
}

Result<std::string> parseIPv6(std::string_view inner) {
  in6_addr a;
  // inet_pton does the validation; the text is then rebuilt from the 16 bytes, so every spelling
  // it accepts comes out in one canonical form.
  if (inet_pton(AF_INET6, std::string(inner).c_str(), &a) != 1) return Error("invalid IPv6 address");
  uint16_t pieces[8];
  for (int i = 0; i < 8; ++i) pieces[i] = static_cast<uint16_t>(a.s6_addr[2 * i] << 8 | a.s6_addr[2 * i + 1]);
  // The first longest run of two or more zero pieces is compressed.
  int bestStart = -1, bestLen = 1;
  for (int i = 0; i < 8;) {
    if (pieces[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && pieces[j] == 0) ++j;
    // Strict > keeps the first of equal runs, and bestLen starting at 1 means a lone zero piece is
    // never compressed: 2001:db8:0:0:1:0:0:1 becomes "2001:db8::1:0:0:1".
    if (j - i > bestLen) bestStart = i, bestLen = j - i;
    i = j;
  }
  std::string out = "[";
  static const char* hex = "0123456789abcdef";
  for (int i = 0; i < 8; ++i) {
    if (i == bestStart) {
      // The previous piece already wrote its ":", so one more is enough except at the start; a run
      // reaching piece 7 ends the loop with "1::", and all zeros give "[::]".
      out += i == 0 ? "::" : ":";
      i += bestLen - 1;
      continue;
    }
    std::string piece;
    uint16_t v = pieces[i];
    // Lower-case hex without leading zeros; the do/while makes a zero piece print "0".
    do {
      piece.insert(piece.begin(), hex[v & 15]);
      v >>= 4;
    } while (v);
    out += piece;
    if (i != 7) out += ':';
  }
  return out + "]";
}

Result<std::string> parseHost(std::string_view raw) {
  if (raw.empty()) return Error("missing host");
  if (raw.front() == '[') {
    if (raw.back() != ']') return Error("invalid IPv6 address");
    // The brackets are stripped before validation and put back by parseIPv6; a "[" without a
    // closing "]" fails.
    return parseIPv6(raw.substr(1, raw.size() - 2));
  }
  // Decoding comes before IDNA, so the escape in "ex%61mple.org" reaches toASCII as "example.org".
  std::string decoded = percentDecode(raw);
  auto ascii = toASCII(decoded, IdnaProfile::Whatwg);
  if (!ascii || ascii->empty()) return Error("invalid host name");
  for (unsigned char c : *ascii)
    if (forbiddenDomainCodePoint(c)) return Error("invalid host name");
  // A name whose last label is numeric must be a valid IPv4 address; the parseIPv4 error is
  // returned rather than falling back to a domain.
  if (endsInNumber(*ascii)) return parseIPv4(*ascii);
  return *ascii;
}

// Only these five schemes are accepted, and the returned text is compared with the parsed port so
// the default can be dropped.
const char* defaultPort(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return "80";
  if (scheme == "https" || scheme == "wss") return "443";
  if (scheme == "ftp") return "21";
  return nullptr;
}

bool singleDot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }
// Lower-casing covers mixed spellings such as ".%2E" and "%2E%2e"; the size bounds skip the copy
// for segments that cannot match.
bool doubleDot(std::string_view s) {
  if (s.size() < 2 || s.size() > 6) return false;
  const std::string l = text::lowerAscii(s);
  return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

}  // namespace

Result<std::string> whatwgSerialize(std::string_view input) {
  // Leading and trailing C0 controls and spaces go; tabs and newlines anywhere go.
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  std::string s;
  s.reserve(input.size());
  for (char c : input)
    if (c != '\t' && c != '\n' && c != '\r') s += c;
  std::string_view rest = s;

  size_t colon = rest.find(':');
  // The first ":" decides, so "example.org:80/x" takes "example.org" as its scheme and then fails
  // as unsupported.
  if (colon == std::string_view::npos || colon == 0) return Error("missing scheme");
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) {
    char c = rest[i];
    bool ok = ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return Error("invalid scheme");
    scheme += text::lowerAscii(c);
  }
  const char* defPort = defaultPort(scheme);
  if (!defPort) return Error("unsupported scheme " + scheme);
  rest.remove_prefix(colon + 1);
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);

  // The authority ends at the first "/", "\", "?" or "#"; with none of them the whole rest is the
  // authority and path, query and fragment stay empty.
  size_t authEnd = rest.find_first_of("/\\?#");
  std::string_view authority = rest.substr(0, authEnd);
  rest = authEnd == std::string_view::npos ? std::string_view() : rest.substr(authEnd);

  std::string userinfo;
  // The last "@" splits, so an unescaped "@" in the password stays in the user information and is
  // encoded as "%40".
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view ui = authority.substr(0, at);
    authority.remove_prefix(at + 1);
    size_t c = ui.find(':');
    std::string user, pass;
    encodeInto(user, ui.substr(0, c), Set::Userinfo);
    if (c != std::string_view::npos) encodeInto(pass, ui.substr(c + 1), Set::Userinfo);
    // An empty user and password drop the user information entirely ("@host" gives "host"), and an
    // empty password drops its ":" ("u:@h" gives "u@h").
    if (!user.empty() || !pass.empty()) userinfo = user + (pass.empty() ? "" : ":" + pass) + "@";
  }

  // Host and port: the port follows the last ":" outside brackets.
  std::string_view hostText = authority, portText;
  bool hasPort = false;
  size_t close = authority.rfind(']');
  size_t pc = authority.rfind(':');
  // A ":" inside an IPv6 literal lies before the "]" and is ignored: "[::1]:8080" splits at the
  // last colon, while "[::1]" has no port.
  if (pc != std::string_view::npos && (close == std::string_view::npos || pc > close)) {
    hostText = authority.substr(0, pc);
    portText = authority.substr(pc + 1);
    hasPort = true;
  }
  auto host = parseHost(hostText);
  if (!host.ok()) return host.error();
  std::string port;
  // An empty port after ":" is dropped as if absent.
  if (hasPort && !portText.empty()) {
    if (portText.find_first_not_of("0123456789") != std::string_view::npos) return Error("invalid port");
    size_t nz = portText.find_first_not_of('0');
    // Leading zeros go before the range check: "0080" becomes "80" and "000" becomes "0"; allowing
    // at most five digits keeps stol in range.
    std::string digits = nz == std::string_view::npos ? "0" : std::string(portText.substr(nz));
    if (digits.size() > 5 || std::stol(digits) > 65535) return Error("invalid port");
    if (digits != defPort) port = digits;
  }

  // Path segments, with "." and ".." resolved.
  size_t pathEnd = rest.find_first_of("?#");
  std::string_view pathText = rest.substr(0, pathEnd);
  rest = pathEnd == std::string_view::npos ? std::string_view() : rest.substr(pathEnd);
  std::vector<std::string> segments;
  if (!pathText.empty()) {
    // pathText is non-empty only when it starts with "/" or "\": the authority ended at one of
    // those or at "?" or "#", and pathEnd cuts off the last two.
    pathText.remove_prefix(1);  // the leading "/" or "\"
    while (true) {
      size_t sep = pathText.find_first_of("/\\");
      std::string_view seg = pathText.substr(0, sep);
      bool last = sep == std::string_view::npos;
      // ".." drops the previous segment (nothing at the root), and as the last segment it leaves
      // an empty one so the trailing "/" survives: "/a/b/.." gives "/a/".
      if (doubleDot(seg)) {
        if (!segments.empty()) segments.pop_back();
        if (last) segments.emplace_back();
      } else if (singleDot(seg)) {
        // "/a/." gives "/a/", and "/a/./b" gives "/a/b".
        if (last) segments.emplace_back();
      } else {
        // Other segments are kept, empty ones included ("/a//b" stays), and "\" separators come
        // out as "/" from the join below.
        std::string enc;
        encodeInto(enc, seg, Set::Path);
        segments.push_back(std::move(enc));
      }
      if (last) break;
      pathText.remove_prefix(sep + 1);
    }
  }
  std::string path;
  for (const std::string& seg : segments) path += "/" + seg;
  // Only an empty pathText reaches this; "/." and "/.." each leave one empty segment and so give
  // "/" through the join.
  if (path.empty()) path = "/";

  std::string out = scheme + "://" + userinfo + host.value() + (port.empty() ? "" : ":" + port) + path;
  // The query runs to the first "#", and a "?" with nothing after it is kept as an empty query.
  if (!rest.empty() && rest.front() == '?') {
    size_t hash = rest.find('#');
    out += '?';
    encodeInto(out, rest.substr(1, hash == std::string_view::npos ? std::string_view::npos : hash - 1), Set::Query);
    rest = hash == std::string_view::npos ? std::string_view() : rest.substr(hash);
  }
  if (!rest.empty() && rest.front() == '#') {
    out += '#';
    // Everything after the first "#" is the fragment, later "#" included, because the fragment set
    // does not encode "#".
    encodeInto(out, rest.substr(1), Set::Fragment);
  }
  return out;
}

}  // namespace platform::url

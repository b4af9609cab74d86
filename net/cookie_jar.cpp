/*
 * Parses Set-Cookie and Cookie header text into Cookie records, stores them in CookieStore keyed
 * by domain, path and name, and answers which stored cookies go with a request URL. setCookies
 * canonicalises the request host, applies the Domain, Path and expiry rules, and replaces or
 * removes entries. cookies() drops expired entries, filters by domain, path and Secure, and orders
 * the result. OriginCookieJar writes every response's cookies into both of its stores but reads
 * from the configured store only for same-origin URLs. originCookieJar builds that pairing from a
 * configured Cookie header, and cookieHeaderValue turns a result back into header text.
 */
#include "net/cookie_jar.h"

#include <algorithm>
#include <cstring>

#include "net/headers.h"
#include "net/origin_policy.h"
#include "net/public_suffix.h"
#include "platform/text/ascii.h"
#include "platform/text/space.h"
#include "platform/url/idna.h"

namespace net {

namespace {

using Clock = std::chrono::system_clock;
using platform::text::equalsAsciiIgnoreCase;
using platform::text::lowerAscii;
using platform::text::trimHttpWhitespace;

// A name is one or more token bytes; an empty name is refused.
bool validCookieName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return isTokenChar(c); });
}

// Printable ASCII from space to '~' except the double quote, semicolon and backslash; space and
// comma are allowed here.
bool validCookieValueByte(unsigned char b) { return b >= 0x20 && b < 0x7f && b != '"' && b != ';' && b != '\\'; }

// A cookie value, optionally wrapped in double quotes; false when a byte is not allowed.
bool parseCookieValue(std::string_view raw, bool allowQuotes, std::string& out) {
  // Only a pair of quotes around the whole value is stripped, and only when at least two bytes are
  // present: a lone '"' stays and then fails the byte check.
  if (allowQuotes && raw.size() > 1 && raw.front() == '"' && raw.back() == '"') raw = raw.substr(1, raw.size() - 2);
  for (unsigned char c : raw)
    if (!validCookieValueByte(c)) return false;
  // out is written only on success, so a refused value leaves it as it was.
  out.assign(raw);
  return true;
}

// The clock counts nanoseconds in 64 bits (the years 1677 to 2262), while cookie dates
// span 1601 to 9999 and Max-Age reaches 10^12 seconds: an expiry beyond the range becomes
// its nearest end (RFC 6265 section 5.2.2) instead of overflowing.
Clock::duration clampedSeconds(Clock::time_point from, int64_t seconds) {
  // Whole seconds with a second to spare, so neither bound nor the sum overflows.
  auto inSeconds = [](Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
  };
  // Example: measured from the epoch, ahead is the clock's largest whole second minus one, so a
  // Max-Age of 10^12 seconds becomes that many seconds instead of wrapping; behind mirrors it
  // toward the minimum.
  int64_t ahead = inSeconds(Clock::time_point::max()) - inSeconds(from) - 1;
  int64_t behind = inSeconds(Clock::time_point::min()) - inSeconds(from) + 1;
  return std::chrono::seconds(std::clamp(seconds, behind, ahead));
}

// RFC 6265 section 5.1.1: the cookie date algorithm.
bool parseCookieDate(std::string_view s, Clock::time_point& out) {
  // The delimiter bytes of RFC 6265 section 5.1.1; digits, ':' and letters are not among them, so
  // a token such as "10:18:14" stays whole.
  auto delimiter = [](unsigned char c) {
    return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
  };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  bool haveTime = false, haveDay = false, haveMonth = false, haveYear = false;
  int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;
  static const char* months[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  size_t i = 0;
  // Each token is claimed by the first field still unset that it fits, tried in the order time,
  // day of month, month, year. For "Wed, 09 Jun 2021 10:18:14 GMT": "Wed" fits none, "09" is the
  // day, "Jun" the month, "2021" the year, "10:18:14" the time, and "GMT" nothing.
  while (i < s.size()) {
    while (i < s.size() && delimiter(s[i])) ++i;
    size_t start = i;
    while (i < s.size() && !delimiter(s[i])) ++i;
    std::string_view tok = s.substr(start, i - start);
    // Reached only at the end of the text, after trailing delimiters, and the outer loop then
    // stops.
    if (tok.empty()) continue;
    // Reads 1..max digits at p; returns the count read.
    auto readNum = [&](size_t& p, int maxDigits, int& v) {
      size_t n = 0;
      v = 0;
      while (p < tok.size() && digit(tok[p]) && n < static_cast<size_t>(maxDigits)) v = v * 10 + (tok[p++] - '0'), ++n;
      return n;
    };
    if (!haveTime) {
      size_t p = 0;
      int h, m, sec;
      // hh:mm:ss with one or two digits in each field; anything but a digit may follow the
      // seconds, as in "10:18:14GMT".
      if (readNum(p, 2, h) && p < tok.size() && tok[p] == ':' && (++p, readNum(p, 2, m)) && p < tok.size() &&
          tok[p] == ':' && (++p, readNum(p, 2, sec)) && (p == tok.size() || !digit(tok[p]))) {
        haveTime = true, hour = h, minute = m, second = sec;
        continue;
      }
    }
    if (!haveDay) {
      size_t p = 0;
      int d;
      if (readNum(p, 2, d) && (p == tok.size() || !digit(tok[p]))) {
        haveDay = true, day = d;
        continue;
      }
    }
    // Only the first three letters are compared, case-insensitively, so "June" and "JUNE" both
    // give 6.
    if (!haveMonth && tok.size() >= 3) {
      std::string m = lowerAscii(tok.substr(0, 3));
      bool found = false;
      for (int k = 0; k < 12; ++k)
        if (m == months[k]) month = k + 1, found = true;
      if (found) {
        haveMonth = true;
        continue;
      }
    }
    if (!haveYear) {
      size_t p = 0;
      int y;
      size_t n = readNum(p, 4, y);
      // Two to four digits: a one-digit token cannot be a year, and a fifth digit makes the token
      // no year at all.
      if (n >= 2 && (p == tok.size() || !digit(tok[p]))) {
        haveYear = true, year = y;
        continue;
      }
    }
  }
  // Two-digit years: 70 to 99 become 1970 to 1999, and 0 to 69 become 2000 to 2069.
  if (year >= 70 && year <= 99) year += 1900;
  if (year >= 0 && year <= 69) year += 2000;
  if (!haveTime || !haveDay || !haveMonth || !haveYear) return false;
  // Day 31 is accepted in every month; the day count below carries a day past the month's end into
  // the next month.
  if (day < 1 || day > 31 || year < 1601 || hour > 23 || minute > 59 || second > 59) return false;
  // Days from the civil date (proleptic Gregorian), then seconds.
  int y = month <= 2 ? year - 1 : year;
  int era = (y >= 0 ? y : y - 399) / 400;
  int yoe = y - era * 400;
  int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Worked for 1970-01-01: y = 1969, era = 4, yoe = 369, doy = 306, doe = 135080, and 4 * 146097 +
  // 135080 - 719468 = 0 days.
  int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
  int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second;
  // Clamped from the epoch, so a year such as 9999 lands near the clock's latest representable
  // second instead of overflowing.
  out = Clock::time_point() + clampedSeconds(Clock::time_point(), seconds);
  return true;
}

bool isIP(std::string_view host) {
  if (host.find(':') != std::string_view::npos) return true;
  int parts = 0;
  size_t i = 0;
  // The bound is inclusive so the part after the last dot is examined; i then passes the end and
  // the loop stops.
  while (i <= host.size()) {
    size_t j = host.find('.', i);
    if (j == std::string_view::npos) j = host.size();
    std::string_view part = host.substr(i, j - i);
    if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    if (std::stoi(std::string(part)) > 255) return false;
    ++parts;
    i = j + 1;
  }
  return parts == 4;
}

bool hasDotSuffix(std::string_view s, std::string_view suffix) {
  return s.size() > suffix.size() && s[s.size() - suffix.size() - 1] == '.' &&
         s.substr(s.size() - suffix.size()) == suffix;
}

// The host as the store keys it: no port, no trailing dot, ASCII form, lower case.
bool canonicalHost(const platform::url::URL& u, std::string& host) {
  host = u.hostname();
  if (!host.empty() && host.back() == '.') host.pop_back();
  if (host.empty()) return false;
  // A host the IDNA conversion refuses is kept as it was rather than refused.
  if (auto ascii = platform::url::toASCII(host)) host = *ascii;
  host = lowerAscii(host);
  return true;
}

std::string defaultPath(const std::string& path) {
  // The default path of RFC 6265 section 5.1.4: "/a/b/c" gives "/a/b", while "/a" and an empty or
  // relative path give "/".
  if (path.empty() || path[0] != '/') return "/";
  size_t i = path.rfind('/');
  if (i == 0) return "/";
  return path.substr(0, i);
}

// cookiePath is never empty here, as every stored path begins with '/'. "/docs" matches "/docs"
// and "/docs/x" but not "/docsx"; "/docs/" matches "/docs/x".
bool pathMatch(const std::string& cookiePath, const std::string& requestPath) {
  if (requestPath == cookiePath) return true;
  if (requestPath.compare(0, cookiePath.size(), cookiePath) == 0 && requestPath.size() > cookiePath.size())
    return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
  return false;
}

// Only http and https URLs send or receive cookies; every other scheme yields nothing.
bool httpScheme(const platform::url::URL& u) { return u.scheme == "http" || u.scheme == "https"; }

}  // namespace

bool parseSetCookie(std::string_view line, Cookie& out) {
  line = trimHttpWhitespace(line);
  size_t semi = line.find(';');
  std::string_view first = trimHttpWhitespace(line.substr(0, semi));
  size_t eq = first.find('=');
  // A first part without '=' refuses the whole line; "=v" gets past this test and fails at the
  // name check.
  if (eq == std::string_view::npos) return false;
  Cookie c;
  c.name = std::string(trimHttpWhitespace(first.substr(0, eq)));
  // Quotes around the cookie value are stripped, and an invalid name or value refuses the line
  // with its attributes unread.
  if (!validCookieName(c.name) || !parseCookieValue(first.substr(eq + 1), true, c.value)) return false;
  std::string_view rest = semi == std::string_view::npos ? std::string_view() : line.substr(semi + 1);
  while (!rest.empty()) {
    size_t next = rest.find(';');
    std::string_view part = trimHttpWhitespace(rest.substr(0, next));
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    if (part.empty()) continue;
    size_t peq = part.find('=');
    std::string attr = lowerAscii(trimHttpWhitespace(part.substr(0, peq)));
    std::string val;
    // Attribute values keep any quotes, and one with a refused byte drops only that attribute; an
    // attribute without '=' has an empty value.
    if (peq != std::string_view::npos && !parseCookieValue(trimHttpWhitespace(part.substr(peq + 1)), false, val)) continue;
    // Names are matched case-insensitively and unknown ones are ignored; a repeated attribute
    // overwrites the earlier one.
    if (attr == "secure") {
      c.secure = true;
    } else if (attr == "httponly") {
      c.httpOnly = true;
    } else if (attr == "domain") {
      c.domain = val;
    } else if (attr == "path") {
      c.path = val;
    } else if (attr == "max-age") {
      // Digits only, optionally negative; a leading zero is refused unless the value is 0.
      bool neg = !val.empty() && val[0] == '-';
      std::string_view digits = std::string_view(val).substr(neg ? 1 : 0);
      // Twelve digits at most keep stoll within range and match the 10^12-second reach that
      // clampedSeconds absorbs.
      if (digits.empty() || digits.size() > 12 ||
          !std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        continue;
      int64_t secs = std::stoll(std::string(digits));
      if (secs != 0 && val[0] == '0') continue;
      // Zero and negative values both become -1, deletion, since 0 is reserved for an absent
      // Max-Age.
      c.maxAge = (neg || secs == 0) ? -1 : secs;
    } else if (attr == "expires") {
      Clock::time_point t;
      // An unparseable date is ignored, leaving any earlier Expires in place.
      if (parseCookieDate(val, t)) c.hasExpires = true, c.expires = t;
    }
  }
  out = std::move(c);
  return true;
}

// Bare words become cookies with an empty value, since a part without '=' yields an empty raw
// value; parts with an invalid name or value are skipped.
std::vector<Cookie> parseCookieHeader(std::string_view header) {
  std::vector<Cookie> out;
  header = trimHttpWhitespace(header);
  while (!header.empty()) {
    size_t semi = header.find(';');
    std::string_view part = trimHttpWhitespace(header.substr(0, semi));
    header = semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
    if (part.empty()) continue;
    size_t eq = part.find('=');
    Cookie c;
    c.name = std::string(trimHttpWhitespace(part.substr(0, eq)));
    std::string_view raw = eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1);
    if (!validCookieName(c.name) || !parseCookieValue(raw, true, c.value)) continue;
    out.push_back(std::move(c));
  }
  return out;
}

void CookieStore::setCookies(const platform::url::URL& u, const std::vector<Cookie>& cookies) {
  std::string host;
  // Nothing is stored for an empty list, a non-http(s) URL or a URL without a host.
  if (cookies.empty() || !httpScheme(u) || !canonicalHost(u, host)) return;
  std::string defPath = defaultPath(u.path);
  auto now = Clock::now();
  for (const Cookie& c : cookies) {
    Entry e;
    e.name = c.name;
    e.value = c.value;
    e.secure = c.secure;
    // A Path attribute that is empty or does not start with '/' falls back to the request's
    // default path.
    e.path = (c.path.empty() || c.path[0] != '/') ? defPath : c.path;
    // Domain and host-only flag (RFC 6265 section 5.3, steps 4 to 6).
    if (c.domain.empty()) {
      e.domain = host, e.hostOnly = true;
    } else if (isIP(host)) {
      if (c.domain != host) continue;
      e.domain = host, e.hostOnly = true;
    } else {
      // One leading dot is dropped (".example.com" becomes "example.com"); a second leading dot, a
      // trailing dot or a non-ASCII byte refuses the cookie.
      std::string d = c.domain[0] == '.' ? c.domain.substr(1) : c.domain;
      if (d.empty() || d[0] == '.' || d.back() == '.') continue;
      if (std::any_of(d.begin(), d.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; })) continue;
      d = lowerAscii(d);
      if (isPublicSuffix(d)) {
        if (host != d) continue;
        e.domain = host, e.hostOnly = true;  // the one exception: a host cookie
      } else {
        if (host != d && !hasDotSuffix(host, d)) continue;
        e.domain = d, e.hostOnly = false;
      }
    }
    // Built before e is moved into the map.
    auto key = std::make_tuple(e.domain, e.path, e.name);
    bool remove = false;
    // Max-Age wins over Expires; with neither, the entry is a session cookie that never expires.
    if (c.maxAge < 0) {
      remove = true;
    } else if (c.maxAge > 0) {
      e.expires = now + clampedSeconds(now, c.maxAge), e.persistent = true;
    } else if (c.hasExpires) {
      // An Expires already passed deletes any stored cookie with the same key; the entry itself is
      // not stored.
      if (c.expires <= now) remove = true;
      e.expires = c.expires, e.persistent = true;
    }
    if (remove) {
      entries_.erase(key);
      continue;
    }
    auto old = entries_.find(key);
    // A replacement keeps the creation number of the cookie it replaces, so updating a value does
    // not move it later in the Cookie order.
    e.seq = old != entries_.end() ? old->second.seq : nextSeq_++;
    entries_[key] = std::move(e);
  }
}

std::vector<std::pair<std::string, std::string>> CookieStore::cookies(const platform::url::URL& u) {
  std::string host;
  if (!httpScheme(u) || !canonicalHost(u, host)) return {};
  bool https = u.scheme == "https";
  std::string path = u.path.empty() ? "/" : u.path;
  auto now = Clock::now();
  std::vector<const Entry*> selected;
  // Reading also prunes: every persistent entry past its expiry is erased, whether or not it
  // matches this URL. Pointers to kept entries stay valid because std::map erasure touches only
  // the erased node.
  for (auto it = entries_.begin(); it != entries_.end();) {
    const Entry& e = it->second;
    if (e.persistent && e.expires <= now) {
      it = entries_.erase(it);
      continue;
    }
    // A host-only entry needs the exact host; a domain entry also matches any host under it.
    bool domainOK = e.domain == host || (!e.hostOnly && hasDotSuffix(host, e.domain));
    if (domainOK && pathMatch(e.path, path) && (https || !e.secure)) selected.push_back(&e);
    ++it;
  }
  // Longer paths first, then older cookies first.
  std::sort(selected.begin(), selected.end(), [](const Entry* a, const Entry* b) {
    if (a->path.size() != b->path.size()) return a->path.size() > b->path.size();
    // seq values are unique, so paths of equal length always get a fixed order.
    return a->seq < b->seq;
  });
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(selected.size());
  for (const Entry* e : selected) out.emplace_back(e->name, e->value);
  return out;
}

std::vector<std::pair<std::string, std::string>> OriginCookieJar::cookies(const platform::url::URL& u) {
  // Same-origin requests read only the configured store and all others only the general one, so
  // configured cookies never leave the page origin.
  return sameOrigin(u, origin_) ? configured_->cookies(u) : general_.cookies(u);
}

void OriginCookieJar::setCookies(const platform::url::URL& u, const std::vector<Cookie>& cookies) {
  // Each response's cookies go into both stores, so a cookie set on the origin is still sent on
  // later same-origin requests, where only the configured store is read.
  general_.setCookies(u, cookies);
  configured_->setCookies(u, cookies);
}

std::unique_ptr<CookieJar> originCookieJar(const std::map<std::string, std::string>& configured,
                                           const std::string& pageURL) {
  // Of several names that read "Cookie" in some letter case, the last one's value is kept.
  const std::string* header = nullptr;
  // std::map iterates in byte order, so of "Cookie" and "cookie" the latter comes last and wins.
  for (const auto& [name, value] : configured)
    if (equalsAsciiIgnoreCase(name, "Cookie")) header = &value;
  std::vector<Cookie> cookies = header ? parseCookieHeader(*header) : std::vector<Cookie>{};
  auto page = platform::url::parse(pageURL);
  // Without configured cookies, or with an unparseable page URL, the jar is a plain store.
  if (cookies.empty() || !page.ok()) return std::make_unique<CookieStore>();
  // Path "/" and no Domain: each configured cookie becomes host-only for the page host and goes
  // with every path on it.
  for (Cookie& c : cookies) c.path = "/";
  auto store = std::make_unique<CookieStore>();
  store->setCookies(page.value(), cookies);
  return std::make_unique<OriginCookieJar>(std::move(store), page.value());
}

std::string cookieHeaderValue(const std::vector<std::pair<std::string, std::string>>& cookies) {
  std::string out;
  for (const auto& [name, value] : cookies) {
    // Pairs are joined by "; ", and an empty list gives an empty string.
    if (!out.empty()) out += "; ";
    out += name;
    out += '=';
    // A value with a space or a comma is sent quoted.
    bool quote = value.find_first_of(" ,") != std::string::npos;
    if (quote) out += '"';
    out += value;
    if (quote) out += '"';
  }
  return out;
}

}  // namespace net

// The page download: the request with the origin policy's headers, pageTransport's
// decompression and page budget, the status rule, and charset conversion.
#include "net/page_fetch.h"

#include <memory>

#include "net/http_client_gzip.h"
#include "net/limits.h"
#include "net/origin_policy.h"
#include "platform/encoding/encoding.h"
#include "platform/encoding/prescan.h"
#include "platform/text/ascii.h"
#include "platform/url/url.h"
#include "platform/url/whatwg_url.h"

namespace net {

namespace {

using platform::Error;
using platform::Status;
using platform::text::lowerAscii;

bool contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

// The PageBudget kind lets fetchFailure turn an overflow into the page-too-large message,
// whichever callback or stage raises it.
Error pageBudgetError() { return Error("page budget exceeded", platform::ErrorKind::PageBudget); }

// The body as pageTransport delivers it: decompressed when the rule says so, and never
// more than the page budget.
class PageTransport {
 public:
  explicit PageTransport(std::string method) : method_(std::move(method)) {}

  // The copy is what response() reports, so its headers can be made to match the kept bytes. When
  // decompressing, the encoding and length headers are dropped because the kept bytes are the
  // decoded ones and their count is not known ahead.
  Status onHeaders(const HttpResponse& resp) {
    response_ = resp;
    if (shouldDecompress(resp)) {
      // The decoder writes straight into keep, so the budget counts decoded bytes, and a small
      // compressed body that expands too far stops at the limit.
      gz_ = std::make_unique<GzipStream>([this](std::string_view piece) { return keep(piece); });
      response_.headers.del("Content-Encoding");
      response_.headers.del("Content-Length");
      response_.contentLength = -1;
      response_.uncompressed = true;
    }
    return {};
  }

  Status onBody(std::string_view piece) {
    if (!gz_) return keep(piece);
    Status st = gz_->write(piece);
    // A gzip header that cannot be read fails the round trip itself.
    if (!st.ok() && gz_->headerFailed()) return clientError(method_, response_.url, st.error());
    return st;
  }

  // The body has ended.
  Status finish() {
    // Without a decoder the body was kept as it arrived, so nothing is left to check.
    if (!gz_) return {};
    Status st = gz_->finish();
    if (!st.ok() && gz_->headerFailed()) return clientError(method_, response_.url, st.error());
    return st;
  }

  const HttpResponse& response() const { return response_; }
  std::string& body() { return body_; }

 private:
  // Decompresses when the transport has not already done so and any of these hold:
  // Content-Encoding mentions gzip; there is no Content-Encoding and Content-Type mentions gzip;
  // or the lower-cased URL path ends in .xml.gz. For example, /sitemap.XML.GZ with no encoding
  // headers is decoded.
  bool shouldDecompress(const HttpResponse& resp) const {
    if (resp.uncompressed) return false;
    std::string encoding = lowerAscii(resp.headers.get("Content-Encoding"));
    if (contains(encoding, "gzip")) return true;
    if (encoding.empty() && contains(lowerAscii(resp.headers.get("Content-Type")), "gzip")) return true;
    auto u = platform::url::parse(resp.url);
    std::string path = u.ok() ? lowerAscii(u->path) : "";
    return path.size() >= 7 && path.compare(path.size() - 7, 7, ".xml.gz") == 0;
  }

  // The page budget, enforced as the bytes arrive: the piece that crosses it is cut there.
  Status keep(std::string_view piece) {
    // With 10485000 bytes held, room is 760, so a 1000-byte piece keeps 760 bytes and fails. body_
    // never exceeds kPageLimit, which keeps this subtraction from wrapping.
    size_t room = static_cast<size_t>(kPageLimit) - body_.size();
    if (piece.size() > room) {
      body_.append(piece.substr(0, room));
      return pageBudgetError();
    }
    body_.append(piece);
    return {};
  }

  std::string method_;
  HttpResponse response_;
  std::unique_ptr<GzipStream> gz_;
  std::string body_;
};

// The charset parameter of a Content-Type value, or "".
std::string charsetParam(const std::string& contentType) {
  // Walks the parameters between semicolons; the media type before the first one is never read as
  // a parameter. For text/html; Charset = "ISO-8859-1" the key trims to charset and the value
  // loses its blanks and quotes, giving ISO-8859-1. Parameters without '=' are skipped, and the
  // first charset wins.
  size_t semi = contentType.find(';');
  while (semi != std::string::npos) {
    size_t next = contentType.find(';', semi + 1);
    std::string param = contentType.substr(semi + 1, next == std::string::npos ? std::string::npos : next - semi - 1);
    size_t eq = param.find('=');
    if (eq != std::string::npos) {
      std::string key = lowerAscii(param.substr(0, eq));
      key.erase(0, key.find_first_not_of(" \t"));
      // On an all-blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so everything
      // is erased.
      key.erase(key.find_last_not_of(" \t") + 1);
      if (key == "charset") {
        std::string v = param.substr(eq + 1);
        v.erase(0, v.find_first_not_of(" \t"));
        v.erase(v.find_last_not_of(" \t") + 1);
        // Only a pair of enclosing quotes is removed; a lone quote stays.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        return v;
      }
    }
    semi = next;
  }
  return "";
}

// Valid UTF-8 with at least one non-ASCII byte; an incomplete sequence at the end is ignored.
bool looksUTF8(std::string_view s) {
  bool nonASCII = false;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The lead byte sets the sequence length. Bytes 80 to C1 and F5 to FF never start a valid
    // sequence, so len 0 rejects them.
    size_t len = (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    if (len == 0) return false;
    for (size_t k = 1; k < len; ++k) {
      if (i + k >= s.size()) return nonASCII;  // cut off at the end
      unsigned char cc = s[i + k];
      if ((cc & 0xC0) != 0x80) return false;
      // The second byte narrows the range after some leads: this rejects overlong forms after E0
      // and F0, surrogates after ED, and code points above U+10FFFF after F4.
      if (k == 1) {
        if (c == 0xE0 && cc < 0xA0) return false;
        if (c == 0xED && cc > 0x9F) return false;
        if (c == 0xF0 && cc < 0x90) return false;
        if (c == 0xF4 && cc > 0x8F) return false;
      }
    }
    nonASCII = true;
    i += len;
  }
  // Pure ASCII gives false, so such a body falls through to windows-1252 in sniffEncoding.
  return nonASCII;
}

// HTML encoding sniffing for a body whose Content-Type names a charset.
std::string sniffEncoding(std::string_view body, const std::string& contentType) {
  // Order of precedence: a byte order mark, then the header's charset if lookup knows the label,
  // then a meta prescan of the body, then a UTF-8 check of the first 1024 bytes, then
  // windows-1252.
  std::string_view bom = platform::encoding::sniffBOM(body);
  if (!bom.empty()) return std::string(bom);
  std::string fromHeader(platform::encoding::lookup(charsetParam(contentType)));
  if (!fromHeader.empty()) return fromHeader;
  std::string fromMeta = platform::encoding::prescan(body);
  if (!fromMeta.empty()) return fromMeta;
  // The 1024-byte cut can split a character; looksUTF8 ignores a sequence cut off at the end.
  if (looksUTF8(body.substr(0, 1024))) return "UTF-8";
  return "windows-1252";
}

bool wantsConversion(const std::string& body, const std::string& contentType) {
  std::string ct = lowerAscii(contentType);
  // Matching is by substring on the lower-cased value. text/html; charset=UTF8 is left alone, and
  // so is any type without the word charset. The image, video, audio and font families are skipped
  // even with a charset.
  if (body.empty() || !contains(ct, "charset") || contains(ct, "utf-8") || contains(ct, "utf8")) return false;
  for (const char* media : {"image/", "video/", "audio/", "font/"})
    if (contains(ct, media)) return false;
  return true;
}

Error pageTooLarge() {
  return Error("downloaded HTML exceeds " + std::to_string(kPageLimit) + " bytes", platform::ErrorKind::PageBudget);
}

Error fetchFailure(const Error& cause) {
  // Budget overflows from any stage, the transport callbacks included, become one too-large
  // message; other causes are wrapped with "fetching page".
  if (cause.is(platform::ErrorKind::PageBudget)) return pageTooLarge();
  return platform::wrap("fetching page", cause);
}

}  // namespace

// Codes not listed give "", and the status rule then fails with an empty message.
std::string_view reasonPhrase(int status) {
  switch (status) {
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Request Entity Too Large";
    case 414: return "Request URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Requested Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return "";
  }
}

platform::Result<std::string> convertCharset(std::string body, const std::string& contentType) {
  if (!wantsConversion(body, contentType)) return body;
  std::string encoding = sniffEncoding(body, contentType);
  // When sniffing still lands on UTF-8, through a BOM, a meta tag or the byte check, the body is
  // returned as it is; otherwise decode converts from the sniffed encoding.
  if (encoding == "UTF-8") return body;
  return platform::encoding::decode(body, encoding);
}

platform::Result<FetchedPage> fetchPage(const platform::Deadline& deadline, const std::string& pageURL,
                                        const InputConfig& cfg, HttpClient& client) {
  // The request goes to the WHATWG serialisation of the URL, while the origin policy compares
  // against pageURL as given.
  auto target = platform::url::whatwgSerialize(pageURL);
  if (!target.ok()) return fetchFailure(Error("parse " + pageURL + ": " + target.error().message));

  HttpRequest req;
  req.url = target.value();
  // Set before applyHeaders, so a configured Accept replaces it, just as a configured User-Agent
  // replaces the browser identity that applyHeaders sets first.
  req.headers.set("Accept", "*/*");
  applyHeaders(req, cfg.Headers, pageURL);

  // The method is kept only to build clientError messages for unreadable gzip headers.
  PageTransport transport(req.method);
  auto resp = client.send(
      req, deadline, [&](const HttpResponse& r) { return transport.onHeaders(r); },
      [&](std::string_view piece) { return transport.onBody(piece); });
  if (!resp.ok()) return fetchFailure(resp.error());
  // Runs only after send succeeded, so a gzip body that stops mid-member, or an empty one, is
  // reported once the transfer is over.
  if (Status st = transport.finish(); !st.ok()) return fetchFailure(st.error());

  // Status rule: the body has been read first, so an oversized error page reports the budget.
  int status = transport.response().status;
  // Every status from 203 up fails with its reason phrase. A 3xx the client did not follow, such
  // as 304, also lands here and fails.
  if (status >= 203) return fetchFailure(Error(std::string(reasonPhrase(status))));

  // The body is moved out of the transport and is not used again.
  auto converted = convertCharset(std::move(transport.body()), transport.response().headers.get("Content-Type"));
  if (!converted.ok()) return fetchFailure(converted.error());
  // Conversion can grow the body: a single-byte encoding turns each byte above 0x7F into two or
  // three UTF-8 bytes. The limit is therefore checked again on the result.
  if (static_cast<int64_t>(converted->size()) > kPageLimit) return pageTooLarge();
  return FetchedPage{std::move(converted.value()), transport.response().url};
}

}  // namespace net

// The run's HTTP client on libcurl. One easy handle is reused for every request so that
// connections pool; redirects, cookies, proxy choice and gzip decoding are done here, hop
// by hop, because the origin policy and the page budget need that control.
#include "net/http_client.h"

#include <curl/curl.h>

#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "net/cookie_jar.h"
#include "net/curl_lazy.h"
#include "net/http_client_gzip.h"
#include "net/origin_policy.h"
#include "net/proxy.h"
#include "platform/text/ascii.h"
#include "platform/text/space.h"
#include "platform/url/url.h"

namespace net {

namespace {

using platform::Error;
using platform::Status;
using platform::text::equalsAsciiIgnoreCase;
using platform::text::trimHttpTabOrSpace;
using platform::url::URL;

constexpr long kConnectTimeoutMs = 30000;
constexpr long kKeepAliveSeconds = 30;
constexpr long kMaxConnections = 100;
constexpr long kIdleSeconds = 90;
constexpr long kExpectContinueMs = 1000;
constexpr auto kTLSHandshake = std::chrono::seconds(10);
// A redirect's body is only drained a little; past this the connection is given up.
constexpr size_t kRedirectDrain = 64 * 1024;
// The header block of a request we send. curl refuses a request of more than 1 MiB with a
// bare "Out of memory"; this limit, checked by us first, leaves it room for its own lines.
constexpr size_t kRequestHeadersLimit = 512 * 1024;
// curl's own limit on one response header line (CURL_MAX_HTTP_HEADER), which it also
// reports as "Out of memory".
constexpr size_t kResponseHeaderLineLimit = 100 * 1024;

bool validHeaderName(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (!isTokenChar(c)) return false;
  return true;
}

// No control characters but tab: a CR or LF would split the header on the wire.
bool validHeaderValue(std::string_view value) {
  for (unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

std::string capitalisedMethod(const std::string& method) {
  if (method.empty()) return "Get";
  std::string out = method;
  for (size_t i = 1; i < out.size(); ++i)
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  return out;
}

std::string quote(const std::string& s) {
  std::string out = "\"";
  static const char* hex = "0123456789abcdef";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7f) out += "\\x", out += hex[c >> 4], out += hex[c & 15];
    else out += static_cast<char>(c);
  }
  return out + "\"";
}

bool sensitiveOnRedirect(std::string_view name) {
  for (const char* s : {"Authorization", "Www-Authenticate", "Cookie", "Cookie2", "Proxy-Authorization",
                        "Proxy-Authenticate"})
    if (equalsAsciiIgnoreCase(name, s)) return true;
  return false;
}

std::string withoutFragment(URL u) {
  u.fragment.clear();
  u.rawFragment.clear();
  return u.toString();
}

// Content-Length may be repeated, also as a comma-separated list, but only with one value:
// two different ones leave the body's end unknown.
bool conflictingContentLength(const Headers& headers) {
  std::optional<std::string_view> first;
  for (const auto& [name, value] : headers.all()) {
    if (name != "Content-Length") continue;
    std::string_view rest = value;
    while (true) {
      size_t comma = rest.find(',');
      std::string_view item = trimHttpTabOrSpace(rest.substr(0, comma));
      if (!first) first = item;
      else if (item != *first) return true;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return false;
}

// The bytes of the request line and header block as they go out: the whole URL (as to a
// proxy), Host, every header line, and the proxy's Basic credentials.
size_t requestHeadersSize(const std::string& method, const std::string& target, const URL& u, const Headers& wire,
                          const ProxySettings& proxy) {
  size_t size = method.size() + 1 + target.size() + 11 + 6 + u.host.size() + 2 + 2;
  for (const auto& [name, value] : wire.all()) size += name.size() + 2 + value.size() + 2;
  if (proxy.auth) size += 29 + (proxy.username.size() + 1 + proxy.password.size() + 2) / 3 * 4;
  return size;
}

// The state of one request of a redirect chain while curl runs it.
struct Hop {
  const platform::Deadline* deadline = nullptr;
  const HeadersCallback* onHeaders = nullptr;
  const BodyCallback* onBody = nullptr;
  CookieJar* jar = nullptr;
  const URL* url = nullptr;
  std::string urlText;
  bool https = false;
  bool gzipAsked = false;

  int status = 0;
  std::vector<std::pair<std::string, std::string>> raw;  // the header block being read
  Headers headers;
  bool done = false;      // the final header block has been read
  bool redirect = false;  // ... and it is a redirect the client follows
  size_t drained = 0;
  bool abandoned = false;
  bool callbackFailed = false;
  Error callbackError;
  bool badFraming = false;  // the response's length cannot be told
  bool deadlineHit = false;
  bool tlsTimeout = false;
  bool sawHeaderLine = false;
  curl_socket_t socket = CURL_SOCKET_BAD;  // the new connection's socket, if one was opened
  bool tcpConnected = false;
  std::chrono::steady_clock::time_point tcpConnectedAt{};
  std::unique_ptr<GzipStream> gz;
  HttpResponse response;
  CURL* easy = nullptr;

  Status deliver(std::string_view piece) { return onBody && *onBody ? (*onBody)(piece) : Status(); }

  // The header block is complete: cookies stored, redirect or final response decided.
  bool finishHeaders() {
    if (conflictingContentLength(headers)) {
      badFraming = true;
      return false;
    }
    std::vector<Cookie> cookies;
    for (const auto& [name, value] : headers.all()) {
      Cookie c;
      if (name == "Set-Cookie" && parseSetCookie(value, c)) cookies.push_back(std::move(c));
    }
    if (jar && !cookies.empty()) jar->setCookies(*url, cookies);
    redirect = isRedirectStatus(status) && !headers.get("Location").empty();
    if (redirect) return true;
    response.status = status;
    response.headers = headers;
    response.url = urlText;
    std::string cl = headers.get("Content-Length");
    if (!cl.empty() && cl.size() < 19 && cl.find_first_not_of("0123456789") == std::string::npos)
      response.contentLength = std::stoll(cl);
    if (gzipAsked && equalsAsciiIgnoreCase(headers.get("Content-Encoding"), "gzip")) {
      response.headers.del("Content-Encoding");
      response.headers.del("Content-Length");
      response.contentLength = -1;
      response.uncompressed = true;
      gz = std::make_unique<GzipStream>([this](std::string_view piece) { return deliver(piece); });
    }
    if (onHeaders && *onHeaders) {
      Status st = (*onHeaders)(response);
      if (!st.ok()) {
        callbackFailed = true;
        callbackError = st.error();
        return false;
      }
    }
    return true;
  }
};

size_t headerLine(char* data, size_t size, size_t n, void* ud) {
  Hop& h = *static_cast<Hop*>(ud);
  size_t len = size * n;
  h.sawHeaderLine = true;
  if (h.done) return len;  // trailers
  std::string_view line(data, len);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.rfind("HTTP/", 0) == 0) {
    size_t sp = line.find(' ');
    h.status = sp == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(sp + 1, 3)).c_str());
    h.raw.clear();
    return len;
  }
  if (line.empty()) {
    if (h.status >= 100 && h.status < 200) return len;  // informational: the real one follows
    h.done = true;
    for (auto& [name, value] : h.raw) h.headers.add(name, value);
    h.raw.clear();
    return h.finishHeaders() ? len : 0;
  }
  if ((line[0] == ' ' || line[0] == '\t') && !h.raw.empty()) {
    // Obsolete line folding: a continuation of the previous value.
    size_t start = line.find_first_not_of(" \t");
    if (start != std::string_view::npos) h.raw.back().second.append(" ").append(line.substr(start));
    return len;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return len;
  std::string_view name = line.substr(0, colon), value = trimHttpTabOrSpace(line.substr(colon + 1));
  h.raw.emplace_back(std::string(name), std::string(value));
  return len;
}

size_t bodyPiece(char* data, size_t size, size_t n, void* ud) {
  Hop& h = *static_cast<Hop*>(ud);
  size_t len = size * n;
  if (!h.done) return len;
  if (h.redirect) {
    h.drained += len;
    if (h.drained > kRedirectDrain) {
      h.abandoned = true;
      return 0;
    }
    return len;
  }
  std::string_view piece(data, len);
  Status st = h.gz ? h.gz->write(piece) : h.deliver(piece);
  if (!st.ok()) {
    h.callbackFailed = true;
    h.callbackError = st.error();
    return 0;
  }
  return len;
}

int progress(void* ud, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  Hop& h = *static_cast<Hop*>(ud);
  if (h.deadline->passed()) {
    h.deadlineHit = true;
    return 1;
  }
  // The TLS handshake of a new connection is bounded on its own, from the moment its TCP
  // connection is established (curl reports no connect time before the handshake ends).
  if (h.https && !h.sawHeaderLine && h.socket != CURL_SOCKET_BAD) {
    curl_off_t tlsDone = 0;
    curl::easy_getinfo(h.easy, CURLINFO_APPCONNECT_TIME_T, &tlsDone);
    auto now = std::chrono::steady_clock::now();
    if (tlsDone == 0 && !h.tcpConnected) {
      sockaddr_storage peer;
      socklen_t len = sizeof peer;
      if (getpeername(h.socket, reinterpret_cast<sockaddr*>(&peer), &len) == 0) {
        h.tcpConnected = true;
        h.tcpConnectedAt = now;
      }
    } else if (tlsDone == 0 && now - h.tcpConnectedAt > kTLSHandshake) {
      h.tlsTimeout = true;
      return 1;
    }
  }
  return 0;
}

// Called for every new socket: remembers it so that its TLS handshake can be timed.
int socketOpened(void* ud, curl_socket_t fd, curlsocktype) {
  Hop& h = *static_cast<Hop*>(ud);
  h.socket = fd;
  h.tcpConnected = false;
  return CURL_SOCKOPT_OK;
}

struct SlistFree {
  void operator()(curl_slist* l) const { curl::slist_free_all(l); }
};

class CurlClient : public HttpClient {
 public:
  CurlClient(Transport transport, std::unique_ptr<CookieJar> jar, RedirectPolicy policy)
      : transport_(std::move(transport)), jar_(std::move(jar)), policy_(std::move(policy)) {}
  ~CurlClient() override { closeIdleConnections(); }

  platform::Result<HttpResponse> send(const HttpRequest& req, const platform::Deadline& deadline,
                                      const HeadersCallback& onHeaders, const BodyCallback& onBody) override;

  void closeIdleConnections() override {
    if (easy_) curl::easy_cleanup(easy_);
    easy_ = nullptr;
  }

 private:
  CURL* handle();
  // Runs one request of the chain. Errors before the response are in the client form.
  Status perform(Hop& hop, const HttpRequest& req, const URL& u, const platform::Deadline& deadline);
  std::string scrub(std::string text) const;

  Transport transport_;
  std::unique_ptr<CookieJar> jar_;
  RedirectPolicy policy_;
  CURL* easy_ = nullptr;
  char errbuf_[CURL_ERROR_SIZE] = {0};
};

CURL* CurlClient::handle() {
  if (easy_) return easy_;
  // libcurl is loaded by the first request, so runs without one never pay its start-up.
  if (!curl::load(nullptr)) return nullptr;
  CURL* e = curl::easy_init();
  if (!e) return nullptr;
  curl::easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl::easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf_);
  curl::easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl::easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl::easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl::easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
  curl::easy_setopt(e, CURLOPT_TCP_KEEPIDLE, kKeepAliveSeconds);
  curl::easy_setopt(e, CURLOPT_TCP_KEEPINTVL, kKeepAliveSeconds);
  curl::easy_setopt(e, CURLOPT_MAXCONNECTS, kMaxConnections);
  curl::easy_setopt(e, CURLOPT_MAXAGE_CONN, kIdleSeconds);
  curl::easy_setopt(e, CURLOPT_EXPECT_100_TIMEOUT_MS, kExpectContinueMs);
  curl::easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  // Certificates are always verified; SSL_CERT_FILE / SSL_CERT_DIR name the trust store.
  curl::easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl::easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl::easy_setopt(e, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
  curl::easy_setopt(e, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
  if (const char* f = std::getenv("SSL_CERT_FILE"); f && *f) {
    curl::easy_setopt(e, CURLOPT_CAINFO, f);
    curl::easy_setopt(e, CURLOPT_PROXY_CAINFO, f);
  }
  if (const char* d = std::getenv("SSL_CERT_DIR"); d && *d) {
    curl::easy_setopt(e, CURLOPT_CAPATH, d);
    curl::easy_setopt(e, CURLOPT_PROXY_CAPATH, d);
  }
  // Our headers go to the origin only, never to a proxy's CONNECT.
  curl::easy_setopt(e, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);
  curl::easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl::easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl::easy_setopt(e, CURLOPT_XFERINFOFUNCTION, progress);
  curl::easy_setopt(e, CURLOPT_SOCKOPTFUNCTION, socketOpened);
  curl::easy_setopt(e, CURLOPT_HEADERFUNCTION, headerLine);
  curl::easy_setopt(e, CURLOPT_WRITEFUNCTION, bodyPiece);
  // The proxy is always chosen by us: curl's own environment lookup stays off.
  curl::easy_setopt(e, CURLOPT_NOPROXY, "");
  const ProxySettings& p = transport_.proxy;
  if (p.mode == ProxySettings::Mode::Http) {
    curl::easy_setopt(e, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    curl::easy_setopt(e, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
  } else if (p.mode == ProxySettings::Mode::Socks5) {
    curl::easy_setopt(e, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_SOCKS5_HOSTNAME));
    curl::easy_setopt(e, CURLOPT_SOCKS5_AUTH, static_cast<long>(p.auth ? (CURLAUTH_BASIC | CURLAUTH_NONE) : CURLAUTH_NONE));
  }
  if (p.mode != ProxySettings::Mode::Environment && p.auth) {
    curl::easy_setopt(e, CURLOPT_PROXYUSERNAME, p.username.c_str());
    curl::easy_setopt(e, CURLOPT_PROXYPASSWORD, p.password.c_str());
  }
  easy_ = e;
  return e;
}

std::string CurlClient::scrub(std::string text) const {
  // curl's messages can name a proxy; its password must never be shown.
  std::vector<std::string> secrets;
  if (!transport_.proxy.password.empty()) secrets.push_back(transport_.proxy.password);
  for (const std::string* env : {&transport_.proxy.env.httpProxy, &transport_.proxy.env.httpsProxy}) {
    std::string raw = *env;
    if (raw.find("://") == std::string::npos) raw = "http://" + raw;
    if (auto parsed = platform::url::parse(raw); parsed.ok() && parsed->hasPassword && !parsed->password.empty())
      secrets.push_back(parsed->password);
  }
  for (const std::string& s : secrets) {
    for (size_t pos = 0; (pos = text.find(s, pos)) != std::string::npos;) {
      text.replace(pos, s.size(), "xxxxx");
      pos += 5;
    }
  }
  return text;
}

Status CurlClient::perform(Hop& hop, const HttpRequest& req, const URL& u, const platform::Deadline& deadline) {
  std::string target = withoutFragment(u);
  auto fail = [&](Error cause) { return clientError(req.method, hop.urlText, cause); };
  if (deadline.passed()) return fail(platform::deadlineExceeded());
  CURL* e = handle();
  if (!e) return fail(Error("cannot create an HTTP transfer"));

  // Headers on the wire: the request's, the jar's cookies, our Accept-Encoding.
  Headers wire = req.headers;
  if (jar_) {
    auto cookies = jar_->cookies(u);
    if (!cookies.empty()) {
      std::string line = cookieHeaderValue(cookies);
      std::string existing = wire.get("Cookie");
      wire.set("Cookie", existing.empty() ? line : existing + "; " + line);
    }
  }
  hop.gzipAsked = !wire.has("Accept-Encoding") && !wire.has("Range") && req.method != "HEAD";
  if (hop.gzipAsked) wire.set("Accept-Encoding", "gzip");
  // Appended at the tail: curl's own append walks the whole list each time.
  std::unique_ptr<curl_slist, SlistFree> list;
  curl_slist* tail = nullptr;
  bool appendFailed = false;
  auto append = [&](const std::string& line) {
    if (appendFailed) return;
    curl_slist* grown = curl::slist_append(tail, line.c_str());
    if (!grown) appendFailed = true;
    else if (!tail) list.reset(tail = grown);
    else tail = tail->next;
  };
  if (requestHeadersSize(req.method, target, u, wire, transport_.proxy) > kRequestHeadersLimit)
    return fail(Error("request headers exceed " + std::to_string(kRequestHeadersLimit) + " bytes"));
  for (const auto& [name, value] : wire.all()) {
    if (!validHeaderName(name)) return fail(Error("invalid header field name " + quote(name)));
    if (!validHeaderValue(value)) return fail(Error("invalid header field value for " + quote(name)));
    if (equalsAsciiIgnoreCase(name, "Host")) continue;  // the host comes from the URL
    append(value.empty() ? name + ";" : name + ": " + value);
  }
  if (!wire.has("Accept")) append("Accept:");  // curl adds none of its own
  if (appendFailed) throw std::bad_alloc();

  const ProxySettings& p = transport_.proxy;
  std::string proxy;
  if (p.mode == ProxySettings::Mode::Http) {
    proxy = "http://" + p.address;
  } else if (p.mode == ProxySettings::Mode::Socks5) {
    if (p.auth && (p.username.size() > 255 || p.password.size() > 255))
      return fail(Error("socks5: user name or password longer than 255 bytes"));
    proxy = "socks5h://" + p.address;
  } else {
    proxy = environmentProxyFor(p.env, u);
  }

  curl::easy_setopt(e, CURLOPT_URL, target.c_str());
  curl::easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
  curl::easy_setopt(e, CURLOPT_HTTPHEADER, list.get());
  curl::easy_setopt(e, CURLOPT_CUSTOMREQUEST, nullptr);
  if (req.method == "HEAD") {
    curl::easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    curl::easy_setopt(e, CURLOPT_HTTPGET, 1L);
    if (req.method != "GET") curl::easy_setopt(e, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  }
  curl::easy_setopt(e, CURLOPT_TIMEOUT_MS, deadline.isSet() ? static_cast<long>(std::max<int64_t>(1, deadline.remainingMs())) : 0L);
  curl::easy_setopt(e, CURLOPT_HEADERDATA, &hop);
  curl::easy_setopt(e, CURLOPT_WRITEDATA, &hop);
  curl::easy_setopt(e, CURLOPT_XFERINFODATA, &hop);
  curl::easy_setopt(e, CURLOPT_SOCKOPTDATA, &hop);
  hop.easy = e;
  hop.deadline = &deadline;
  hop.https = u.scheme == "https";
  errbuf_[0] = 0;

  CURLcode rc = curl::easy_perform(e);
  curl::easy_setopt(e, CURLOPT_HTTPHEADER, nullptr);

  if (hop.callbackFailed) return hop.callbackError;  // the caller's own error, as it is
  if (hop.badFraming) return fail(Error("malformed HTTP response: conflicting Content-Length values"));
  if (rc == CURLE_WRITE_ERROR && hop.abandoned) rc = CURLE_OK;
  if (rc != CURLE_OK) {
    Error cause;
    if (hop.deadlineHit || (rc == CURLE_OPERATION_TIMEDOUT && deadline.isSet() && deadline.remainingMs() < 250))
      cause = platform::deadlineExceeded();
    else if (hop.tlsTimeout)
      cause = Error("net/http: TLS handshake timeout");
    else if (rc == CURLE_OUT_OF_MEMORY && hop.sawHeaderLine && !hop.done)
      cause = Error("response header line exceeds " + std::to_string(kResponseHeaderLineLimit) + " bytes");
    else
      cause = Error(scrub(errbuf_[0] ? errbuf_ : curl::easy_strerror(rc)));
    if (hop.done && hop.redirect) return {};  // the redirect is followed all the same
    if (hop.done) return cause;               // a read error of the body
    return fail(cause);
  }
  if (!hop.done) return fail(Error("malformed HTTP response"));
  if (hop.gz && hop.gz->sawInput()) {
    Status st = hop.gz->finish();
    if (!st.ok()) return st;
  }
  return {};
}

platform::Result<HttpResponse> CurlClient::send(const HttpRequest& req, const platform::Deadline& deadline,
                                                const HeadersCallback& onHeaders, const BodyCallback& onBody) {
  auto parsed = platform::url::parse(req.url);
  if (!parsed.ok()) return clientError(req.method, req.url, parsed.error());
  URL initialURL = parsed.value();
  if (initialURL.scheme != "http" && initialURL.scheme != "https")
    return clientError(req.method, req.url, Error("unsupported protocol scheme " + quote(initialURL.scheme)));
  if (initialURL.hostname().empty()) return clientError(req.method, req.url, Error("http: no Host in request URL"));

  HttpRequest current = req;
  URL currentURL = initialURL;
  size_t made = 0;
  while (true) {
    Hop hop;
    hop.onHeaders = &onHeaders;
    hop.onBody = &onBody;
    hop.jar = jar_.get();
    hop.url = &currentURL;
    hop.urlText = made == 0 ? req.url : current.url;
    Status st = perform(hop, current, currentURL, deadline);
    ++made;
    if (!st.ok()) return st.error();
    if (!hop.redirect) return hop.response;

    // Follow the redirect by RFC 9110, then let the policy judge the prepared hop.
    std::string loc = hop.headers.get("Location");
    auto locURL = platform::url::parse(loc);
    if (!locURL.ok())
      return clientError(current.method, hop.urlText,
                         Error("failed to parse Location header " + quote(loc) + ": " + locURL.error().message));
    URL nextURL = platform::url::resolveReference(currentURL, locURL.value());
    if (nextURL.scheme != "http" && nextURL.scheme != "https")
      return clientError(current.method, loc,
                         Error("refusing redirect to unsupported protocol scheme " + quote(nextURL.scheme)));
    if (nextURL.hostname().empty()) return clientError(current.method, loc, Error("http: no Host in request URL"));
    HttpRequest next;
    next.method = redirectMethod(hop.status, current.method);
    next.url = nextURL.toString();
    for (const auto& [name, value] : req.headers.all())
      if (!sensitiveOnRedirect(name) || copyCredentialsOnRedirect(initialURL, nextURL)) next.headers.add(name, value);
    std::string referer = refererForURL(currentURL, nextURL, next.headers.get("Referer"));
    if (!referer.empty()) next.headers.set("Referer", referer);
    Status allowed = policy_.check(next, made);
    if (!allowed.ok()) return clientError(current.method, loc, allowed.error());
    current = std::move(next);
    currentURL = std::move(nextURL);
  }
}

}  // namespace

platform::Error clientError(const std::string& method, const std::string& url, const platform::Error& cause) {
  return Error(capitalisedMethod(method) + " " + quote(maskPassword(url)) + ": " + cause.message, cause.kind);
}

platform::Result<std::unique_ptr<HttpClient>> newClient(const InputConfig& cfg, const std::string& pageURL) {
  Transport transport;
  transport.proxy.env = ProxyEnvironment::fromProcess();
  Status st = setupProxy(cfg.Proxy, transport);
  if (!st.ok()) return st.error();
  if (transport.proxy.mode == ProxySettings::Mode::Socks5) {
    // The SOCKS5 connector is curl's: make sure this build of it has one.
    std::string why;
    if (!curl::load(&why)) return platform::wrap("setting up SOCKS5 proxy", Error(why));
    CURL* probe = curl::easy_init();
    CURLcode rc = probe ? curl::easy_setopt(probe, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_SOCKS5_HOSTNAME))
                        : CURLE_FAILED_INIT;
    if (probe) curl::easy_cleanup(probe);
    if (rc != CURLE_OK) return platform::wrap("setting up SOCKS5 proxy", Error(curl::easy_strerror(rc)));
  }
  std::unique_ptr<HttpClient> client = std::make_unique<CurlClient>(
      std::move(transport), originCookieJar(cfg.Headers, pageURL), RedirectPolicy(cfg.Headers, pageURL));
  return client;
}

}  // namespace net

// Image embedding: the rendered article parsed again as a whole document, each http(s)
// image downloaded once and written in as a data: URI within the per-image and total
// budgets, and the document serialised again.
#include "net/embed_images.h"

#include <algorithm>
#include <unordered_map>

#include "net/limits.h"
#include "net/origin_policy.h"
#include "platform/base/sink.h"
#include "platform/base64/base64.h"
#include "platform/html/dom.h"
#include "platform/html/parser.h"
#include "platform/html/serializer.h"
#include "platform/mime/media_type.h"
#include "platform/mime/sniff.h"

namespace net {

namespace {

using platform::Error;
using platform::Status;
using platform::html::Node;
using platform::html::Tag;

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool isEmbeddableSrc(std::string_view v) { return startsWith(v, "http://") || startsWith(v, "https://"); }

// The declared type when it is an image type, else the type the bytes show.
std::string imageMediaType(const HttpResponse& resp, std::string_view data) {
  auto declared = platform::mime::parseMediaType(resp.headers.get("Content-Type"));
  if (declared.ok() && startsWith(*declared, "image/")) return std::move(declared).value();
  return platform::mime::sniffContentType(data);
}

// The shortest data URI an image can give: "data:", a media type of at least "image/x",
// ";base64,", then the data.
constexpr int64_t kDataURIPrefixMin = 5 + 7 + 8;

// The most image bytes whose shortest data URI still fits in `room` bytes.
int64_t largestFitting(int64_t room) {
  if (room < kDataURIPrefixMin) return -1;
  return (room - kDataURIPrefixMin) / 4 * 3;
}

// The download itself, of at most the image bytes whose data URI can fit in `room`;
// `deadlineFired` tells the walk that the client gave up because the run deadline fired
// (its timer may report that a moment before the clock value is reached).
std::string fetchImage(const platform::Deadline& deadline, const std::string& url, HttpClient& client,
                       const InputConfig& cfg, const std::string& pageOriginURL, int64_t room,
                       bool& deadlineFired) {
  HttpRequest req;
  req.method = "GET";
  req.url = url;
  applyHeaders(req, cfg.Headers, pageOriginURL);

  // Both limits are enforced as the response arrives: a declared length over the limit
  // stops the transfer before any body byte is read, and so does a status that will not
  // be embedded; the body buffer refuses the byte that crosses the limit.
  // An image that could not fit in the room left is refused the same way, by its declared
  // length or by the byte that crosses what could fit.
  const int64_t fitting = largestFitting(room);
  LimitedBuffer body(std::min(kImageLimit, fitting));
  auto onHeaders = [fitting](const HttpResponse& resp) -> Status {
    if (resp.status < 200 || resp.status > 299) return Error("image not embedded: status");
    if (resp.contentLength > kImageLimit) return sizeExceeds(kImageLimit);
    if (resp.contentLength > fitting) return Error("image not embedded: no room left");
    return {};
  };
  auto onBody = [&body](std::string_view piece) { return body.append(piece); };
  auto resp = client.send(req, deadline, onHeaders, onBody);
  if (!resp.ok()) {
    deadlineFired = resp.error().is(platform::ErrorKind::DeadlineExceeded);
    return {};
  }
  if (resp->status < 200 || resp->status > 299) return {};

  std::string type = imageMediaType(*resp, body.data());
  if (!startsWith(type, "image/")) return {};

  std::string uri;
  uri.reserve(5 + type.size() + 8 + platform::base64::encodedLength(body.data().size()));
  uri.append("data:").append(type).append(";base64,");
  platform::base64::appendEncoded(uri, body.data());
  return uri;
}

// The per-call state: the cache by exact src and the running total of embedded bytes.
class ImageEmbedder {
 public:
  ImageEmbedder(const platform::Deadline& deadline, HttpClient& client, const InputConfig& cfg,
                const std::string& pageOriginURL)
      : deadline_(deadline), client_(client), cfg_(cfg), origin_(pageOriginURL) {}

  // Walks the tree in document order; the deadline is tested at every node and ends the walk.
  void walk(Node* root);
  void handleImg(Node* img);
  bool deadlinePassed() const { return deadlineFired_ || deadline_.passed(); }

 private:
  const std::string& cached(const std::string& src);

  const platform::Deadline& deadline_;
  HttpClient& client_;
  const InputConfig& cfg_;
  const std::string& origin_;
  // Data URIs stay here until the document is serialised: the src attributes point into
  // these strings, so an image used many times is held once.
  std::unordered_map<std::string, std::string> cache_;
  int64_t total_ = 0;
  bool deadlineFired_ = false;
};

void ImageEmbedder::walk(Node* root) {
  for (Node* n = root; n;) {
    if (deadlinePassed()) return;
    if (n->is(Tag::Img)) handleImg(n);
    // Looked up only now: sources removed while handling an img are never visited.
    n = platform::html::nextInTree(n, root);
  }
}

const std::string& ImageEmbedder::cached(const std::string& src) {
  auto it = cache_.find(src);
  if (it != cache_.end()) return it->second;
  // An image that does not fit at its first occurrence is never embedded, nor fetched again;
  // once not even the shortest data URI fits, no image is fetched at all.
  const int64_t room = kEmbeddedTotal - total_;
  std::string uri;
  if (largestFitting(room) >= 0) uri = fetchImage(deadline_, src, client_, cfg_, origin_, room, deadlineFired_);
  // A fresh empty text: one that was cleared would keep the download's buffer in the cache.
  if (static_cast<int64_t>(uri.size()) > room) uri = std::string();
  return cache_.emplace(src, std::move(uri)).first->second;
}

void ImageEmbedder::handleImg(Node* img) {
  auto attrs = img->attrs();
  for (size_t i = 0; i < attrs.size(); ++i) {
    if (attrs[i].key != "src" || !isEmbeddableSrc(attrs[i].value)) continue;
    const std::string& uri = cached(std::string(attrs[i].value));
    if (uri.empty()) continue;
    // Every occurrence counts toward the total, also one served from the cache.
    if (total_ + static_cast<int64_t>(uri.size()) > kEmbeddedTotal) continue;
    total_ += static_cast<int64_t>(uri.size());
    img->editAttrs()[i].value = uri;
    img->removeAllAttrs("srcset");
    if (Node* parent = img->parent; parent && parent->is(Tag::Picture)) {
      for (Node* c = parent->firstChild; c;) {
        Node* next = c->nextSibling;
        if (c->is(Tag::Source)) platform::html::detach(c);
        c = next;
      }
    }
    return;
  }
}

}  // namespace

std::string downloadImage(const platform::Deadline& deadline, const std::string& url, HttpClient& client,
                          const InputConfig& cfg, const std::string& pageOriginURL) {
  bool fired = false;
  return fetchImage(deadline, url, client, cfg, pageOriginURL, kEmbeddedTotal, fired);
}

platform::Result<std::string> embedImages(const platform::Deadline& deadline, std::string_view html,
                                          HttpClient& client, const InputConfig& cfg,
                                          const std::string& pageOriginURL) {
  ImageEmbedder embedder(deadline, client, cfg, pageOriginURL);
  platform::html::Document doc = platform::html::parseDocument(html);
  embedder.walk(doc.root);
  if (embedder.deadlinePassed()) return platform::deadlineExceeded();

  platform::StringSink out;
  LimitedWriter w(out, kOutputLimit);
  if (Status st = platform::html::renderOuter(doc.root, w); !st.ok()) return st.error();
  return std::move(out.out);
}

}  // namespace net

#include "net/headers.h"


namespace net {

namespace {

// Characters allowed in a header name (an HTTP token).
bool tokenChar(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*':
    case '+': case '-': case '.': case '^': case '_': case '`': case '|': case '~':
      return true;
    default:
      return false;
  }
}


}  // namespace

bool equalFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x |= 0x20;
    if (y >= 'A' && y <= 'Z') y |= 0x20;
    if (x != y) return false;
  }
  return true;
}

std::string canonicalHeaderName(std::string_view name) {
  for (unsigned char c : name)
    if (!tokenChar(c)) return std::string(name);
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    else if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    upper = c == '-';
  }
  return out;
}

std::string lowerHeaderName(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string Headers::get(std::string_view name) const {
  if (!has(name)) return "";
  for (const auto& [k, v] : entries_)
    if (equalFold(k, name)) return v;
  return "";
}

bool Headers::has(std::string_view name) const { return counts_.contains(lowerHeaderName(name)); }

void Headers::set(std::string_view name, std::string_view value) {
  del(name);
  add(name, value);
}

void Headers::add(std::string_view name, std::string_view value) {
  entries_.emplace_back(canonicalHeaderName(name), std::string(value));
  ++counts_[lowerHeaderName(name)];
}

void Headers::del(std::string_view name) {
  auto it = counts_.find(lowerHeaderName(name));
  if (it == counts_.end()) return;
  counts_.erase(it);
  std::erase_if(entries_, [&](const auto& e) { return equalFold(e.first, name); });
}

void Headers::delAll(const std::unordered_set<std::string>& lowerNames) {
  std::erase_if(entries_, [&](const auto& e) { return lowerNames.contains(lowerHeaderName(e.first)); });
  for (const std::string& n : lowerNames) counts_.erase(n);
}

}  // namespace net

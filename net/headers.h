// An HTTP header set: names compared without regard to case, kept in canonical form.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace net {

// "accept-language" -> "Accept-Language"; a name holding a character not allowed in header
// names stays as written.
std::string canonicalHeaderName(std::string_view name);

// A character allowed in an HTTP token (header names, cookie names).
bool isTokenChar(unsigned char c);

// Names absent from the set cost no scan: a request built from many configured headers
// stays linear in their number.
class Headers {
 public:
  // First value for the name, or "".
  std::string get(std::string_view name) const;
  bool has(std::string_view name) const;
  // Replaces every value of the name with this one (stored under the canonical name).
  void set(std::string_view name, std::string_view value);
  // Adds a value (stored under the canonical name).
  void add(std::string_view name, std::string_view value);
  void del(std::string_view name);
  // Removes every value of every name in `lowerNames` (names in lower case), in one pass.
  void delAll(const std::unordered_set<std::string>& lowerNames);
  const std::vector<std::pair<std::string, std::string>>& all() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
  // How many entries each name (lower case) has.
  std::unordered_map<std::string, size_t> counts_;
};

}  // namespace net

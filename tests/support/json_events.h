// The JSON reader beside an independent one (nlohmann's strict parser): both reduce a text
// to a flat list of events, so a test or a fuzz target can check that they agree on what is
// valid JSON and on every decoded string.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "platform/text/utf8.h"
#include "platform/json/reader.h"

namespace qae_test {

struct JsonEvents {
  bool valid = false;
  // False when nlohmann cannot judge the text the way the reader is meant to: it skips a
  // byte-order mark, stops at a NUL byte, rejects numbers beyond a double and lone surrogate
  // escapes (which the reader accepts by design: numbers are never converted, lone halves
  // become U+FFFD).
  bool comparable = true;
  // "{" "}" "[" "]", "K:<key>", "S:<string>", "N" (number), "T", "F", "Z" (null).
  std::vector<std::string> events;
};

inline JsonEvents readWithOurs(std::string_view text) {
  using platform::json::Token;
  JsonEvents out;
  platform::json::Reader r(text);
  std::string s;
  for (Token t = r.next(); t != Token::End; t = r.next()) {
    switch (t) {
      case Token::ObjectStart: out.events.push_back("{"); break;
      case Token::ObjectEnd: out.events.push_back("}"); break;
      case Token::ArrayStart: out.events.push_back("["); break;
      case Token::ArrayEnd: out.events.push_back("]"); break;
      case Token::Key: r.readString(s), out.events.push_back("K:" + s); break;
      case Token::String: r.readString(s), out.events.push_back("S:" + s); break;
      case Token::Number: out.events.push_back("N"); break;
      case Token::True: out.events.push_back("T"); break;
      case Token::False: out.events.push_back("F"); break;
      case Token::Null: out.events.push_back("Z"); break;
      case Token::Error:
      case Token::End: return out;
    }
  }
  out.valid = true;
  return out;
}

namespace detail {

struct NlohmannEvents {
  using Json = nlohmann::json;
  JsonEvents& out;

  bool null() { return add("Z"); }
  bool boolean(bool b) { return add(b ? "T" : "F"); }
  bool number_integer(Json::number_integer_t) { return add("N"); }
  bool number_unsigned(Json::number_unsigned_t) { return add("N"); }
  bool number_float(Json::number_float_t, const Json::string_t&) { return add("N"); }
  bool string(Json::string_t& s) { return add("S:" + s); }
  bool binary(Json::binary_t&) { return add("binary"); }
  bool start_object(std::size_t) { return add("{"); }
  bool end_object() { return add("}"); }
  bool start_array(std::size_t) { return add("["); }
  bool end_array() { return add("]"); }
  bool key(Json::string_t& k) { return add("K:" + k); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    std::string what = e.what();
    if (e.id == 406 || what.find("surrogate") != std::string::npos) out.comparable = false;
    return false;
  }

  bool add(std::string e) {
    out.events.push_back(std::move(e));
    return true;
  }
};

}  // namespace detail

// nlohmann reads the text with invalid UTF-8 already replaced by U+FFFD (it rejects invalid
// UTF-8; outside strings the replacement is as invalid as the bytes were).
inline JsonEvents readWithNlohmann(std::string_view text) {
  JsonEvents out;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") out.comparable = false;
  std::string sane = platform::text::sanitizeUTF8(text);
  detail::NlohmannEvents handler{out};
  out.valid = nlohmann::json::sax_parse(sane.data(), sane.data() + sane.size(), &handler,
                                        nlohmann::json::input_format_t::json, true, false);
  // nlohmann takes a NUL byte outside strings for the end of the input, and so accepts
  // whatever follows it.
  if (out.valid && sane.find('\0') != std::string::npos) out.comparable = false;
  return out;
}

// Empty when the two agree, else what differs.
inline std::string disagreement(std::string_view text) {
  JsonEvents ours = readWithOurs(text), theirs = readWithNlohmann(text);
  if (!theirs.comparable) return "";
  if (ours.valid != theirs.valid)
    return ours.valid ? "accepted, nlohmann rejects" : "rejected, nlohmann accepts";
  if (ours.valid && ours.events != theirs.events) return "different events";
  return "";
}

}  // namespace qae_test

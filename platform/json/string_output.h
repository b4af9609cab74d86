// Where the string decoder writes: a raw pointer into the target string, which grows
// geometrically. A long string is mostly short runs between escapes; copying each run with
// std::string::append (a call to memcpy per run) would cost more than finding it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/text/utf8.h"
#include "platform/json/string_decode.h"
#include "platform/json/string_scan.h"

namespace platform::json {

class StringOutput {
 public:
  // Writes into target.out (replacing its content) up to target.limit bytes; past that the
  // target is marked overflowed and nothing more is written. No output when target.out is
  // null. `expected` is the size to make room for first.
  StringOutput(StringTarget& target, size_t expected) : target_(target), s_(target.out) {
    if (s_) resize(std::min(target_.limit, expected));
  }
  ~StringOutput() {
    if (s_) s_->resize(used());
  }
  StringOutput(const StringOutput&) = delete;
  StringOutput& operator=(const StringOutput&) = delete;

  bool active() const { return s_ != nullptr; }

  // Copies the plain run that starts at s[i] (see string_scan.h) and returns the index of the
  // byte that ends it, or s.size().
  size_t copyRun(std::string_view s, size_t i) {
    // Each block is stored before it is checked; only its plain bytes are kept.
    size_t blocks = std::min(s.size() - i, static_cast<size_t>(end_ - w_)) / kBlock;
    for (; blocks > 0; --blocks, i += kBlock, w_ += kBlock) {
      std::memcpy(w_, s.data() + i, kBlock);
      if (uint32_t ends = blockRunEnds<true>(s.data() + i)) {
        size_t plain = static_cast<size_t>(std::countr_zero(ends));
        w_ += plain;
        return i + plain;
      }
    }
    // The text's last bytes, or the run goes beyond the room (invalid UTF-8 expanded).
    size_t end = findRunEnd<true>(s, i);
    append(s.substr(i, end - i));
    return end;
  }

  void put(char c) {
    if (s_ && (w_ < end_ || growWithin(1))) *w_++ = c;
    else overflow();
  }

  void append(std::string_view piece) {
    if (!s_) return;
    if (piece.size() > static_cast<size_t>(end_ - w_) && !growWithin(piece.size())) return overflow();
    std::memcpy(w_, piece.data(), piece.size());
    w_ += piece.size();
  }

  void appendRune(char32_t cp) {
    char utf8[4];
    size_t len = text::encodeRune(cp, utf8);
    if (s_ && end_ - w_ >= 4) {
      std::memcpy(w_, utf8, 4);  // a fixed-size copy is a single move
      w_ += len;
    } else {
      append(std::string_view(utf8, len));
    }
  }

 private:
  size_t used() const { return static_cast<size_t>(w_ - s_->data()); }

  // Room for `more` bytes, unless that would pass the limit.
  [[gnu::noinline]] bool growWithin(size_t more) {
    size_t used = this->used();
    if (more > target_.limit - used) return false;
    resize(std::min(std::max(used + more, 2 * s_->size()), target_.limit));
    w_ = s_->data() + used;
    return true;
  }

  void overflow() {
    if (!s_) return;
    s_->resize(used());
    s_ = nullptr;
    target_.overflowed = true;
  }

  // Resizing fills the new room with zeros, which costs far less than per-piece appends; the
  // room is sized to the text's length up front, and grows only for invalid UTF-8.
  void resize(size_t size) {
    s_->resize(size);
    w_ = s_->data();
    end_ = s_->data() + size;
  }

  StringTarget& target_;
  std::string* s_;
  char* w_ = nullptr;
  char* end_ = nullptr;
};

}  // namespace platform::json

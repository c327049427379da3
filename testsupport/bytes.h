// Bytes for the tests, fuzz targets and benchmarks: exact-size heap copies,
// texts made of repeated pieces or drawn from a fixed-seed generator, and
// bytes shown as printable text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace support {

// A copy of some bytes in a heap block of exactly their size, with nothing
// after them, so that the sanitizers see any read past the end.
class Exact {
 public:
  explicit Exact(std::string_view bytes) : size_(bytes.size()), data_(new char[bytes.size()]) {
    if (size_) std::memcpy(data_.get(), bytes.data(), size_);
  }
  explicit Exact(size_t size) : size_(size), data_(new char[size]) {}
  char* data() { return data_.get(); }
  const char* data() const { return data_.get(); }
  const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(data_.get()); }
  size_t size() const { return size_; }
  std::string_view view() const { return std::string_view(data_.get(), size_); }

 private:
  size_t size_;
  std::unique_ptr<char[]> data_;
};

// Bytes as printable text, for failure messages: 'a\x81b', with a run of
// eight or more of one byte shown once with its count, as in '\x81{120}abx'.
inline std::string Show(std::string_view bytes) {
  std::string out = "'";
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    size_t run = 1;
    while (i + run < bytes.size() && bytes[i + run] == bytes[i]) ++run;
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '\'' && c != '{') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
    if (run >= 8) {
      out += "{" + std::to_string(run) + "}";
      i += run;
    } else {
      ++i;
    }
  }
  return out + "'";
}

// `piece`, `times` times over.
inline std::string Repeat(std::string_view piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The 256 byte values in order.
inline std::string AllBytes() {
  std::string all(256, '\0');
  for (int b = 0; b < 256; ++b) all[static_cast<size_t>(b)] = static_cast<char>(b);
  return all;
}

// A fixed-seed generator (xorshift32), so that every run, on every machine,
// natively and under wine, sees the same inputs.
class Random {
 public:
  explicit Random(uint32_t seed = 12345) : state_(seed ? seed : 1) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // A value in [0, n).
  uint32_t Below(size_t n) { return static_cast<uint32_t>(Next() % n); }
  // n bytes drawn from `alphabet`.
  std::string Text(size_t n, std::string_view alphabet) {
    std::string out(n, '\0');
    for (char& c : out) c = alphabet[Below(alphabet.size())];
    return out;
  }

 private:
  uint32_t state_;
};

}  // namespace support

// The scalar kernels, portable C++ and the reference for the others.
//
// Base64 as in RFC 4648, section 4: the standard alphabet, "=" as the pad
// character, and the encoding written as one unbroken line. The decoder is
// lenient on purpose: it never rejects a text and never skips a byte. Every
// byte outside the alphabet reads as value 0, and the text is taken four
// characters at a time, whatever they are.
//
// CR-LF removal: every CR immediately followed by an LF is dropped, and every
// other byte is kept, a lone CR, a lone LF and an LF-CR pair included.
#include <cstdint>
#include <cstring>

#include "textcodec/kernels.h"

namespace textcodec {
namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned char kPad = '=';

// The six bits of v that end at bit `shift`, as a character.
char CharOf(uint32_t v, int shift) {
  return static_cast<char>(Base64ValueToChar(static_cast<unsigned char>(v >> shift & 63)));
}

// The value of every byte, by the alphabet; 0 outside it. Looked up rather
// than told by comparisons, which the processor cannot foretell for text.
struct ValueTable {
  unsigned char value[256];
};

constexpr ValueTable MakeValueTable() {
  ValueTable t{};
  for (int i = 0; i < 26; ++i) {
    t.value['A' + i] = static_cast<unsigned char>(i);
    t.value['a' + i] = static_cast<unsigned char>(26 + i);
  }
  for (int i = 0; i < 10; ++i) t.value['0' + i] = static_cast<unsigned char>(52 + i);
  t.value[int{'+'}] = 62;
  t.value[int{'/'}] = 63;
  return t;
}

constexpr ValueTable kValues = MakeValueTable();

uint32_t ValueOf(unsigned char c) { return kValues.value[c]; }

// Decodes one group of four characters to out and returns the bytes written:
// one if c3 is "=" (c4 not looked at), two if only c4 is "=", else three.
size_t DecodeGroup(const unsigned char* g, unsigned char* out) {
  uint32_t v = ValueOf(g[0]) << 6 | ValueOf(g[1]);
  size_t count;
  if (g[2] == kPad) {
    v <<= 12;
    count = 1;
  } else if (g[3] == kPad) {
    v = (v << 6 | ValueOf(g[2])) << 6;
    count = 2;
  } else {
    v = (v << 6 | ValueOf(g[2])) << 6 | ValueOf(g[3]);
    count = 3;
  }
  out[0] = static_cast<unsigned char>(v >> 16);
  if (count > 1) out[1] = static_cast<unsigned char>(v >> 8);
  if (count > 2) out[2] = static_cast<unsigned char>(v);
  return count;
}

}  // namespace

unsigned char Base64ValueToChar(unsigned char value) { return static_cast<unsigned char>(kAlphabet[value & 63]); }

unsigned char Base64CharToValue(unsigned char c) { return kValues.value[c]; }

size_t Base64EncodeScalar(const unsigned char* in, size_t n, char* out) {
  char* o = out;
  size_t i = 0;
  for (; n - i >= 3; i += 3) {
    uint32_t v = uint32_t{in[i]} << 16 | uint32_t{in[i + 1]} << 8 | in[i + 2];
    *o++ = CharOf(v, 18);
    *o++ = CharOf(v, 12);
    *o++ = CharOf(v, 6);
    *o++ = CharOf(v, 0);
  }
  size_t left = n - i;  // 0, 1 or 2 bytes in a last, padded group
  if (left > 0) {
    uint32_t v = uint32_t{in[i]} << 16 | (left == 2 ? uint32_t{in[i + 1]} << 8 : 0);
    *o++ = CharOf(v, 18);
    *o++ = CharOf(v, 12);
    *o++ = left == 2 ? CharOf(v, 6) : static_cast<char>(kPad);
    *o++ = static_cast<char>(kPad);
  }
  return static_cast<size_t>(o - out);
}

size_t Base64DecodeScalar(const char* in, size_t n, unsigned char* out) {
  const auto* text = reinterpret_cast<const unsigned char*>(in);
  unsigned char* o = out;
  size_t i = 0;
  for (; n - i >= 4; i += 4) o += DecodeGroup(text + i, o);
  size_t left = n - i;
  if (left > 0) {
    // A group cut short by the end: the text's terminating zero stands in the
    // first missing place as a character of value 0, "=" in the places after.
    // The group is copied so that nothing at or past in[n] is read.
    unsigned char g[4] = {kPad, kPad, kPad, kPad};
    std::memcpy(g, text + i, left);
    g[left] = 0;
    o += DecodeGroup(g, o);
  }
  return static_cast<size_t>(o - out);
}

size_t RemoveCRLFScalar(const char* in, size_t n, char* out) {
  size_t o = 0;
  for (size_t i = 0; i < n; ++i) {
    if (in[i] == '\r' && i + 1 < n && in[i + 1] == '\n') {
      ++i;  // the LF goes with the CR; the scan goes on after the pair
      continue;
    }
    out[o++] = in[i];
  }
  return o;
}

}  // namespace textcodec

// Plain per-byte references for the field methods and the codecs, which the
// tests, the fuzz targets and the benchmarks check the real code against.
//
// They are written for being obviously right, not fast, and share no code
// with the cores: the field references walk a zero-terminated text one scan
// step at a time, exactly as the README describes the methods (its sections
// "Rules shared by the field methods" and one for each method), and the
// codecs work one group or one byte at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The fuzzer explores the cores, not these: with clang they are left out of
// its coverage feedback, which keeps each run cheap.
#if defined(__clang__)
#define REFERENCE_FUNCTION inline __attribute__((no_sanitize("coverage")))
#else
#define REFERENCE_FUNCTION inline
#endif

namespace reference {

// ---- Field methods ----------------------------------------------------------
//
// Texts are zero-terminated; an empty source or separator makes every method
// answer 0 or the empty string. Offsets are 0-based, positions 1-based.

REFERENCE_FUNCTION const unsigned char* AsBytes(const char* t) { return reinterpret_cast<const unsigned char*>(t); }

REFERENCE_FUNCTION bool IsLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Does the separator stand at s + pos? Compares byte by byte and stops at the
// first zero byte of either text or the first difference; it matches when the
// separator's own zero byte is reached.
REFERENCE_FUNCTION bool SeparatorAt(const unsigned char* s, const unsigned char* sep, size_t pos) {
  size_t k = 0;
  while (s[pos + k] != 0 && sep[k] != 0 && s[pos + k] == sep[k]) ++k;
  return sep[k] == 0;
}

REFERENCE_FUNCTION size_t Length(const unsigned char* t) {
  size_t n = 0;
  while (t[n] != 0) ++n;
  return n;
}

// One scan step at pos (whose byte is not zero): past the separator when it
// stands there, else past one character. A lead byte with only the text's
// zero byte after it is a single byte.
REFERENCE_FUNCTION size_t Step(const unsigned char* s, const unsigned char* sep, size_t pos, bool* matched) {
  *matched = SeparatorAt(s, sep, pos);
  if (*matched) return pos + Length(sep);
  if (IsLead(s[pos]) && s[pos + 1] != 0) return pos + 2;
  return pos + 1;
}

// The scan of a text one step at a time from `from` (0, or where a step
// begins), up to `end` or the `want`-th match: every step position it passes,
// and those where the separator matched. The tests and benchmarks check the
// kernels' walks and the methods' answers against these.
struct Walk {
  std::vector<size_t> steps;
  std::vector<size_t> matches;
};
REFERENCE_FUNCTION Walk WalkOf(const char* text, const char* sep, size_t from = 0, size_t end = SIZE_MAX,
                               size_t want = SIZE_MAX) {
  const unsigned char *s = AsBytes(text), *p = AsBytes(sep);
  Walk walk;
  for (size_t pos = from; s[pos] != 0 && pos < end && walk.matches.size() < want;) {
    walk.steps.push_back(pos);
    bool matched;
    const size_t next = Step(s, p, pos, &matched);
    if (matched) walk.matches.push_back(pos);
    pos = next;
  }
  return walk;
}

REFERENCE_FUNCTION int32_t CountFields(const char* source, const char* separator) {
  const unsigned char *s = AsBytes(source), *sep = AsBytes(separator);
  if (s[0] == 0 || sep[0] == 0) return 0;
  int32_t count = 1;
  size_t pos = 0;
  while (s[pos] != 0) {
    bool matched;
    pos = Step(s, sep, pos, &matched);
    if (matched) ++count;
  }
  return count;
}

// Where field `fieldNumber` (1 or more) begins: the offset just past the
// separator before it, or the text's end when there are fewer fields.
REFERENCE_FUNCTION size_t FieldBegin(const unsigned char* s, const unsigned char* sep, int32_t fieldNumber) {
  int32_t counter = 1;
  size_t pos = 0;
  while (s[pos] != 0 && counter < fieldNumber) {
    bool matched;
    pos = Step(s, sep, pos, &matched);
    if (matched) ++counter;
  }
  return pos;
}

REFERENCE_FUNCTION int32_t NthFieldtop(const char* source, const char* separator, int32_t fieldNumber) {
  const unsigned char *s = AsBytes(source), *sep = AsBytes(separator);
  if (s[0] == 0 || sep[0] == 0 || fieldNumber <= 0) return 0;
  return static_cast<int32_t>(FieldBegin(s, sep, fieldNumber) + 1);
}

// The field's bytes: from its beginning up to the next separator or the end,
// a character at a time.
REFERENCE_FUNCTION std::string NthField(const char* source, const char* separator, int32_t fieldNumber) {
  const unsigned char *s = AsBytes(source), *sep = AsBytes(separator);
  std::string field;
  if (s[0] == 0 || sep[0] == 0 || fieldNumber <= 0) return field;
  for (size_t pos = FieldBegin(s, sep, fieldNumber); s[pos] != 0 && !SeparatorAt(s, sep, pos);) {
    field += static_cast<char>(s[pos]);
    if (IsLead(s[pos]) && s[pos + 1] != 0) {
      field += static_cast<char>(s[pos + 1]);
      pos += 2;
    } else {
      pos += 1;
    }
  }
  return field;
}

// The field start (0-based) and number for the offset limit `point`: only a
// step that begins below the limit may find a separator that counts.
struct At {
  size_t start;
  int32_t number;
};
REFERENCE_FUNCTION At FieldAt(const char* source, const char* separator, int32_t point) {
  const unsigned char *s = AsBytes(source), *sep = AsBytes(separator);
  At at = {0, 1};
  size_t pos = 0;
  while (s[pos] != 0 && static_cast<int64_t>(pos) < point) {
    bool matched;
    pos = Step(s, sep, pos, &matched);
    if (matched) {
      at.start = pos;
      ++at.number;
    }
  }
  return at;
}

REFERENCE_FUNCTION int32_t Fieldtop(const char* source, const char* separator, int32_t point) {
  if (source[0] == 0 || separator[0] == 0) return 0;
  return static_cast<int32_t>(FieldAt(source, separator, point).start + 1);
}

REFERENCE_FUNCTION int32_t Fieldnumber(const char* source, const char* separator, int32_t limit) {
  if (source[0] == 0 || separator[0] == 0) return 0;
  return FieldAt(source, separator, limit).number;
}

// Zo_FieldAt and Zo_NextFieldtop, for a source of `length` bytes that may
// hold zero bytes: the text u from the 1-based `position` up to the first
// zero byte there or after, or to the end, read as a text of its own. The
// field is u's first field, and `next` the position where u's second field
// begins, counted in the source; 0 when u has fewer than two fields. The
// empty field and 0 for an empty separator and for a position outside 1 to
// length + 1.
struct FromPosition {
  std::string field;
  int32_t next;
};
REFERENCE_FUNCTION FromPosition FieldFromPosition(const char* source, size_t length, const char* separator,
                                                  int32_t position) {
  FromPosition out = {std::string(), 0};
  if (separator[0] == 0 || position < 1 || static_cast<uint64_t>(position) - 1 > length) return out;
  std::string u(source + (position - 1), length - static_cast<size_t>(position - 1));
  u = u.substr(0, u.find('\0'));
  out.field = NthField(u.c_str(), separator, 1);
  if (CountFields(u.c_str(), separator) >= 2) out.next = position - 1 + NthFieldtop(u.c_str(), separator, 2);
  return out;
}

// ---- Base64 -----------------------------------------------------------------

REFERENCE_FUNCTION const char* Alphabet() { return "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"; }

// The value of a character; 0 for every byte outside the alphabet.
REFERENCE_FUNCTION unsigned Value(unsigned char c) {
  struct Table {
    unsigned char value[256] = {};
    Table() {
      for (unsigned v = 0; v < 64; ++v)
        value[static_cast<unsigned char>(Alphabet()[v])] = static_cast<unsigned char>(v);
    }
  };
  static const Table table;
  return table.value[c];
}

REFERENCE_FUNCTION std::string Encode(const unsigned char* in, size_t n) {
  const char* alphabet = Alphabet();
  std::string out;
  for (size_t i = 0; i < n; i += 3) {
    size_t taken = n - i < 3 ? n - i : 3;
    unsigned b0 = in[i];
    unsigned b1 = taken > 1 ? in[i + 1] : 0;
    unsigned b2 = taken > 2 ? in[i + 2] : 0;
    unsigned v = b0 * 65536 + b1 * 256 + b2;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += taken > 1 ? alphabet[(v >> 6) & 63] : '=';
    out += taken > 2 ? alphabet[v & 63] : '=';
  }
  return out;
}

// The character at i of a text of n characters: past the end, first the
// terminating zero, then "=".
REFERENCE_FUNCTION unsigned char CharAt(const unsigned char* in, size_t n, size_t i) {
  return i < n ? in[i] : i == n ? 0 : '=';
}

// The lenient decoder: groups of four characters, bytes outside the alphabet
// are value 0, "=" third yields one byte, "=" only fourth yields two. A group
// cut short by the end of the text reads the text's terminating zero as one
// more character (value 0) and every place after it as "=".

REFERENCE_FUNCTION std::string Decode(const unsigned char* in, size_t n) {
  auto at = [&](size_t i) { return CharAt(in, n, i); };
  std::string out;
  for (size_t i = 0; i < n; i += 4) {
    unsigned v = Value(at(i)) * 64 + Value(at(i + 1));
    if (at(i + 2) == '=') {
      v = v * 4096;
      out += static_cast<char>((v >> 16) & 0xFF);
    } else if (at(i + 3) == '=') {
      v = (v * 64 + Value(at(i + 2))) * 64;
      out += static_cast<char>((v >> 16) & 0xFF);
      out += static_cast<char>((v >> 8) & 0xFF);
    } else {
      v = (v * 64 + Value(at(i + 2))) * 64 + Value(at(i + 3));
      out += static_cast<char>((v >> 16) & 0xFF);
      out += static_cast<char>((v >> 8) & 0xFF);
      out += static_cast<char>(v & 0xFF);
    }
  }
  return out;
}

REFERENCE_FUNCTION std::string Encode(std::string_view bytes) {
  return Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}
REFERENCE_FUNCTION std::string Decode(std::string_view text) {
  return Decode(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// ---- CR-LF removal ----------------------------------------------------------

// Every CR immediately followed by LF is dropped together with that LF, in one
// pass from the left; every other byte is kept.
REFERENCE_FUNCTION std::string RemoveCRLF(const unsigned char* in, size_t n) {
  std::string out;
  size_t i = 0;
  while (i < n) {
    if (in[i] == '\r' && i + 1 < n && in[i + 1] == '\n') {
      i += 2;
    } else {
      out += static_cast<char>(in[i]);
      i += 1;
    }
  }
  return out;
}
REFERENCE_FUNCTION std::string RemoveCRLF(std::string_view text) {
  return RemoveCRLF(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

}  // namespace reference

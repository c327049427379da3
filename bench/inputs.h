// Deterministic inputs for the benchmarks: the same bytes on every run and on
// every machine, natively and under wine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/bytes.h"
#include "testsupport/reference.h"

namespace bench {

using Random = support::Random;

// The double-byte separators of Japanese text: the ideographic comma and the
// full-width space.
constexpr char kIdeographicComma[] = "\x81\x41";
constexpr char kWideSpace[] = "\x81\x40";

// n bytes of every value, evenly spread.
inline std::string RandomBytes(size_t n, uint32_t seed = 1) {
  Random random(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(random.Next() >> 24);
  return out;
}

// ASCII CSV of exactly n bytes: lines of 8 fields of 1 to 12 letters and
// digits, separated by ",", each line ended by CR-LF.
inline std::string AsciiCsv(size_t n, uint32_t seed = 2) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  Random random(seed);
  std::string out;
  out.reserve(n + 16);
  while (out.size() < n) {
    for (int field = 0; field < 8; ++field) {
      if (field > 0) out += ',';
      for (uint32_t k = 1 + random.Below(12); k > 0; --k) out += kChars[random.Below(62)];
    }
    out += "\r\n";
  }
  out.resize(n);
  return out;
}

// Japanese Shift_JIS (code page 932) text of exactly n bytes, split by `sep`
// into fields and by CR-LF into lines: mostly two-byte characters (lead byte
// 0x81-0x9F or 0xE0-0xFC, trail byte 0x40-0x7E or 0x80-0xFC), some ASCII
// digits and spaces. Trail bytes take every allowed value, so many of them
// lie in the lead-byte ranges themselves and some look like ASCII (0x5C is
// "\"); none is ",", which lies below the trail range. A double-byte
// separator, such as the ideographic comma 0x81 0x41, also stands in the text
// where the characters drawn happen to make it. The same seed gives the same
// characters whatever the separator.
inline std::string ShiftJisText(size_t n, uint32_t seed = 3, const std::string& sep = ",") {
  Random random(seed);
  std::string out;
  out.reserve(n + 16);
  auto twoByte = [&] {
    uint32_t lead = random.Below(31 + 29);  // 0x81-0x9F, then 0xE0-0xFC
    lead = lead < 31 ? 0x81 + lead : 0xE0 + (lead - 31);
    uint32_t trail = random.Below(63 + 125);  // 0x40-0x7E, then 0x80-0xFC
    trail = trail < 63 ? 0x40 + trail : 0x80 + (trail - 63);
    out += static_cast<char>(lead);
    out += static_cast<char>(trail);
  };
  while (out.size() < n) {
    for (int field = 0; field < 6; ++field) {
      if (field > 0) out += sep;
      for (uint32_t k = 1 + random.Below(10); k > 0; --k) {
        uint32_t kind = random.Below(8);
        if (kind == 0)
          out += static_cast<char>('0' + random.Below(10));
        else if (kind == 1)
          out += ' ';
        else
          twoByte();
      }
    }
    out += "\r\n";
  }
  // Cut at n without leaving half a character behind.
  out.resize(n);
  size_t length = 1;  // of the character at i
  for (size_t i = 0; i < n; i += length) {
    unsigned char b = static_cast<unsigned char>(out[i]);
    length = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 1;
    if (i + length > n) out[i] = ' ';
  }
  return out;
}

// Quoted CSV of Japanese Shift_JIS text, of n bytes or a record more, as a
// spreadsheet writes it: records of 8 fields of 1 to 10 characters (as
// ShiftJisText draws them) by "," and CR-LF, one field in six holding a
// comma, a quote or a line break as well. With `everyField`, every field is
// quoted; else only those that need it, as Zo_CSVQuote writes them.
inline std::string QuotedJapaneseCsv(size_t n, bool everyField, uint32_t seed = 6) {
  Random random(seed);
  const std::string chars = ShiftJisText(1 << 16, seed, "\x81\x40");
  std::string out;
  out.reserve(n + 256);
  size_t at = 0;  // in chars, always at a character's start
  auto piece = [&](uint32_t count) {
    std::string field;
    while (count > 0) {
      if (at + 2 > chars.size()) at = 0;
      const unsigned char b = static_cast<unsigned char>(chars[at]);
      const size_t length = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
      if (chars[at] != '\r' && chars[at] != '\n') {
        field.append(chars, at, length);
        --count;
      }
      at += length;
    }
    return field;
  };
  static const char* const kSpecial[] = {",", "\"", "\r\n"};
  while (out.size() < n) {
    for (int k = 0; k < 8; ++k) {
      if (k > 0) out += ',';
      std::string field = piece(1 + random.Below(10));
      if (random.Below(6) == 0) {
        field += kSpecial[random.Below(3)];
        field += piece(1 + random.Below(3));
      }
      // No byte of a character is one of these but the character itself.
      bool quote = everyField;
      for (char c : field) quote = quote || c == ',' || c == '"' || c == '\r' || c == '\n';
      if (!quote) {
        out += field;
        continue;
      }
      out += '"';
      for (char c : field) out += c == '"' ? std::string("\"\"") : std::string(1, c);
      out += '"';
    }
    out += "\r\n";
  }
  return out;
}

// The Base64 encoding of some bytes, with "=" padding, by the plain
// reference, so that it does not depend on the code under test.
inline std::string Base64Of(const std::string& bytes) { return reference::Encode(bytes); }

// Base64 text of exactly n characters (n a multiple of 4) without padding.
inline std::string Base64Text(size_t n, uint32_t seed = 4) { return Base64Of(RandomBytes(n / 4 * 3, seed)); }

// Text in Windows-1252 of exactly n bytes, as French is written: words of
// small letters, one in six of them accented (é, è, à, ç, ê, all bytes in
// the lead ranges of Shift_JIS, so that each hides the byte after it), and
// spaces, commas and CR-LF between them.
inline std::string Windows1252Text(size_t n, uint32_t seed = 5) {
  static const char kLetters[] = "eeeeaaaiiinnnssttrrulodcmp";
  static const char kAccented[] = "\xE9\xE9\xE9\xE8\xE0\xE7\xEA";
  Random random(seed);
  std::string out;
  out.reserve(n + 16);
  while (out.size() < n) {
    for (uint32_t k = 2 + random.Below(7); k > 0; --k)
      out += random.Below(6) == 0 ? kAccented[random.Below(7)] : kLetters[random.Below(26)];
    const uint32_t gap = random.Below(12);
    out += gap == 0 ? "\r\n" : gap == 1 ? ", " : " ";
  }
  out.resize(n);
  return out;
}

// The Fibonacci word of at least n bytes, cut to n: "a", "ab", "aba",
// "abaab", each the last two joined. Its prefixes are the Two-Way searcher's
// hardest needles in it.
inline std::string FibonacciWord(size_t n) {
  std::string a = "a", b = "ab";
  while (b.size() < n) {
    std::string next = b + a;
    a = std::move(b);
    b = std::move(next);
  }
  b.resize(n);
  return b;
}

// The inputs that an attack on the field methods found slow: texts and
// separators made to defeat the search, each named for the benchmarks.
struct Attack {
  std::string name, slug, text, sep;  // slug: the name in the benchmarks' own names
};

// The attacks on texts of n bytes, with plain CSV and Japanese text first as
// the yardsticks they are set against.
inline std::vector<Attack> Attacks(size_t n) {
  // `piece` repeated to exactly n bytes, the last copy cut short.
  auto repeated = [n](const std::string& piece) {
    std::string out = support::Repeat(piece, n / piece.size() + 1);
    out.resize(n);
    return out;
  };
  const std::string a19b = std::string(19, 'a') + "b", fibonacci = FibonacciWord(n);
  const std::string a7lead = "aaaaaaa\x81", pairs = support::Repeat("\x41\x81", 10);
  const std::string sjis = ShiftJisText(n);
  return {
      {"CSV, \",\"", "csv-comma", AsciiCsv(n), ","},
      {"Shift_JIS, \",\"", "sjis-comma", sjis, ","},
      {"Shift_JIS, ideographic comma", "sjis-ideocomma", ShiftJisText(n, 3, "\x81\x41"), "\x81\x41"},
      {"Fibonacci word, its prefix of 34", "fibonacci-prefix34", fibonacci, fibonacci.substr(0, 34)},
      {"\"a\"s, 19 \"a\" and \"b\"", "a-a19b", std::string(n, 'a'), a19b},
      {"\"a\"s, \"aaaab\"", "a-aaaab", std::string(n, 'a'), "aaaab"},
      {"Shift_JIS, lead byte &h82", "sjis-lead82", sjis, "\x82"},
      {"Windows-1252, &hE9 (e acute)", "cp1252-e9", Windows1252Text(n), "\xE9"},
      {"\"a\"s, \"a\" &h81", "a-a81", std::string(n, 'a'), "a\x81"},
      {"\"a\"s, \"aaaaaaa\" &h81", "a-aaaaaaa81", std::string(n, 'a'), a7lead},
      {"Shift_JIS, (&h41 &h81) x 10", "sjis-4181x10", sjis, pairs},
      {"dense, \"a\" &h81", "dense-a81", repeated("a\x81"), "a\x81"},
      {"dense, \"aaaaaaa\" &h81", "dense-aaaaaaa81", repeated(a7lead), a7lead},
      {"dense, (&h41 &h81) x 10", "dense-4181x10", repeated(pairs), pairs},
      {"&h81s, &h81", "81s-81", std::string(n, '\x81'), "\x81"},
      {"\"a\"s, \"b\"s one byte longer", "a-longer-b", std::string(n, 'a'), std::string(n + 1, 'b')},
      {"dense, \"ab\" &h81", "dense-ab81", repeated("ab\x81"), "ab\x81"},
      {"\"ab\"s, \"abababba\"", "ab-abababba", repeated("ab"), "abababba"},
      {"\"ab\"s, (\"ab\" x 7) \"ba\"", "ab-ab7ba", repeated("ab"), support::Repeat("ab", 7) + "ba"},
      {"64 \"a\"s, then CSV, \"aaaab\"", "a64-csv-aaaab", std::string(64, 'a') + AsciiCsv(n - 64), "aaaab"},
  };
}

}  // namespace bench

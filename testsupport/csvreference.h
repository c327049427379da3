// A plain reference of the CSV methods, which the tests, the fuzz target and
// the benchmarks check the CSV core and methods against.
//
// It reads one character at a time with a small state machine, its states
// named for what the reader is inside of, exactly as the README describes
// the methods (its section "Reading a CSV file"), and shares no code with the
// core. Its separator test and its lead-byte test are those of reference.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "testsupport/reference.h"

namespace reference {

// Not empty, and no byte of it a quote, CR or LF.
REFERENCE_FUNCTION bool CsvSeparatorOk(std::string_view sep) {
  return !sep.empty() && sep.find_first_of("\"\r\n") == std::string_view::npos;
}

// Does the separator stand at u[i]? All of its bytes inside u.
REFERENCE_FUNCTION bool CsvSeparatorAt(std::string_view u, std::string_view sep, size_t i) {
  return u.size() - i >= sep.size() && u.compare(i, sep.size(), sep) == 0;
}

// The length of the character at u[i]: a lead-range byte and the byte after
// it, else one byte (also a lead-range byte with nothing after it).
REFERENCE_FUNCTION size_t CsvCharAt(std::string_view u, size_t i) {
  return IsLead(static_cast<unsigned char>(u[i])) && i + 1 < u.size() ? 2 : 1;
}

enum class CsvStop { kText, kSeparator, kRecord };

struct CsvRead {
  std::string text;  // the field, unquoted
  CsvStop stop;
  size_t after;  // just past its separator or record end; u's length at its end
};

// The field of u that begins at offset `start`, a character start.
REFERENCE_FUNCTION CsvRead CsvReadField(std::string_view u, std::string_view sep, size_t start) {
  enum { kStart, kUnquoted, kQuoted, kQuoteInQuoted } state = kStart;
  CsvRead r = {std::string(), CsvStop::kText, u.size()};
  for (size_t i = start; i < u.size();) {
    const char c = u[i];
    const size_t n = CsvCharAt(u, i);
    switch (state) {
      case kStart:
        if (c == '"') {
          state = kQuoted;
          ++i;
        } else {
          state = kUnquoted;
        }
        break;
      case kQuoted:
        if (c == '"') {
          state = kQuoteInQuoted;
        } else {
          r.text.append(u.substr(i, n));
        }
        i += n;
        break;
      case kQuoteInQuoted:
        if (c == '"') {  // a doubled quote
          r.text += '"';
          state = kQuoted;
          ++i;
        } else {  // after the closing quote: read on as the text is
          state = kUnquoted;
        }
        break;
      case kUnquoted:
        if (CsvSeparatorAt(u, sep, i)) return {r.text, CsvStop::kSeparator, i + sep.size()};
        if (c == '\r') return {r.text, CsvStop::kRecord, i + 1 < u.size() && u[i + 1] == '\n' ? i + 2 : i + 1};
        if (c == '\n') return {r.text, CsvStop::kRecord, i + 1};
        r.text.append(u.substr(i, n));
        i += n;
        break;
    }
  }
  return r;
}

// What the three reading methods answer for a source of `length` bytes that
// may hold zero bytes, a separator up to its first zero byte, and a position.
struct CsvAnswers {
  std::string field;   // Zo_CSVFieldAt
  int32_t nextField;   // Zo_NextCSVFieldtop
  int32_t nextRecord;  // Zo_NextCSVRecordtop
};

// The 1-based position of offset `after` of u, which begins at `from`; 0
// past INT32_MAX.
REFERENCE_FUNCTION int32_t CsvPosition(size_t from, size_t after) {
  const uint64_t position = uint64_t{from} + after + 1;
  return position > INT32_MAX ? 0 : static_cast<int32_t>(position);
}

REFERENCE_FUNCTION CsvAnswers CsvAt(const char* source, size_t length, std::string_view separator, int32_t position) {
  CsvAnswers out = {std::string(), 0, 0};
  const std::string_view sep = separator.substr(0, separator.find('\0'));
  if (!CsvSeparatorOk(sep) || position < 1 || static_cast<uint64_t>(position) - 1 > length) return out;
  const size_t from = static_cast<size_t>(position) - 1;
  std::string_view u(source + from, length - from);
  u = u.substr(0, u.find('\0'));
  const CsvRead first = CsvReadField(u, sep, 0);
  out.field = first.text;
  if (first.stop == CsvStop::kSeparator) out.nextField = CsvPosition(from, first.after);
  for (CsvRead r = first;; r = CsvReadField(u, sep, r.after)) {
    if (r.stop == CsvStop::kSeparator) continue;
    if (r.stop == CsvStop::kRecord && r.after < u.size()) out.nextRecord = CsvPosition(from, r.after);
    break;
  }
  return out;
}

// Zo_CSVQuote: the field up to its first zero byte, quoted when it holds the
// separator, a quote, a CR or an LF at a character start.
REFERENCE_FUNCTION std::string CsvQuote(std::string_view field, std::string_view separator) {
  const std::string_view sep = separator.substr(0, separator.find('\0'));
  if (!CsvSeparatorOk(sep)) return std::string();
  const std::string_view f = field.substr(0, field.find('\0'));
  bool quote = false;
  for (size_t i = 0; i < f.size(); i += CsvCharAt(f, i))
    if (f[i] == '"' || f[i] == '\r' || f[i] == '\n' || CsvSeparatorAt(f, sep, i)) quote = true;
  if (!quote) return std::string(f);
  std::string out = "\"";
  bool open = false;  // a lead-range byte with nothing after it ends the field
  for (size_t i = 0; i < f.size(); i += CsvCharAt(f, i)) {
    out.append(f.substr(i, CsvCharAt(f, i)));
    if (f[i] == '"') out += '"';
    open = CsvCharAt(f, i) == 1 && IsLead(static_cast<unsigned char>(f[i]));
  }
  // Such a byte would take a closing quote for its second byte: the field is
  // left open then, and read to the text's end.
  return open ? out : out + "\"";
}

}  // namespace reference

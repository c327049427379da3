// The text forms of arguments and results on plughost's command line.
#include "refhost/plughost_args.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>

#include "fieldtext/plan.h"

namespace plughost {

using refhost::Arg;
using refhost::Error;
using refhost::Expected;
using refhost::Quoted;
using refhost::Type;

namespace {

// The bytes written as a backslash and a letter, read and printed alike.
struct LetterEscape {
  char letter, byte;
};
// ParseEscapes and Escape both search this table, so an entry added here changes reading and
// printing together. The letter x must stay out: ByLetter is asked first and would hide the \xNN
// form.
constexpr LetterEscape kLetterEscapes[] = {{'\\', '\\'}, {'r', '\r'}, {'n', '\n'}};

// The escape of this letter, or null.
const LetterEscape* ByLetter(char letter) {
  for (const LetterEscape& e : kLetterEscapes)
    if (e.letter == letter) return &e;
  return nullptr;
}
// The escape of this byte, or null.
const LetterEscape* ByByte(char byte) {
  for (const LetterEscape& e : kLetterEscapes)
    if (e.byte == byte) return &e;
  return nullptr;
}

// Gives 0 to 15, or -1 for a character that is no hex digit, so callers test the sign before they
// use the value.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Expected<std::string> ParseEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (fieldtext::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
      out.append(text, i, 2);  // one double-byte character
      ++i;
      continue;
    }
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (i + 1 == text.size()) return Error("bad escape: a lone backslash at the end");
    char e = text[++i];
    if (const LetterEscape* named = ByLetter(e)) {
      out += named->byte;
    } else if (e == 'x' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      const std::string at = " at byte " + std::to_string(i - 1) + " (use \\xNN, \\r, \\n or \\\\)";
      if (e > 0x20 && e < 0x7F) return Error("bad escape \\" + std::string(1, e) + at);
      char byte[8];
      std::snprintf(byte, sizeof byte, "\\x%02X", static_cast<unsigned char>(e));
      return Error("bad escape: a backslash before the byte " + std::string(byte) + at);
    }
  }
  return out;
}

std::string Escape(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (const LetterEscape* named = ByByte(bytes[i])) {
      out += '\\';
      out += named->letter;
    } else {
      out += Quoted(bytes.substr(i, 1));
    }
  }
  return out;
}

Expected<int32_t> ParseInteger(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    i = 1;
  }
  if (i == text.size()) return Error("not an integer: \"" + Quoted(text) + "\"");
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return Error("not an integer: \"" + Quoted(text) + "\"");
    value = value * 10 + (text[i] - '0');
    if (value > int64_t{1} << 31) {  // stop before the value can overflow
      return Error("integer out of range: " + Quoted(text));
    }
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return Error("integer out of range: " + Quoted(text));
  return static_cast<int32_t>(value);
}

Expected<int32_t> ParseColor(std::string_view text) {
  // A colour too large is the same fault in either form, and gets one message.
  const Error outOfRange("colour out of range: " + Quoted(text) + " (use &h0 to &hFFFFFF, or 0 to 16777215)");
  if (text.size() >= 2 && text[0] == '&' && (text[1] == 'h' || text[1] == 'H')) {
    std::string_view digits = text.substr(2);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return HexDigit(c) >= 0; }))
      return Error("not a colour: \"" + Quoted(text) + "\" (use &hRRGGBB)");
    int32_t value = 0;
    for (char c : digits) {
      value = value * 16 + HexDigit(c);
      if (value > 0xFFFFFF) return outOfRange;  // stops before the value can overflow
    }
    return value;
  }
  Expected<int32_t> value = ParseInteger(text);
  if (!value && value.error().message.rfind("integer out of range", 0) == 0) return outOfRange;
  if (!value) return Error("not a colour: \"" + Quoted(text) + "\" (use &hRRGGBB or a decimal)");
  if (*value < 0 || *value > 0xFFFFFF) return outOfRange;
  return value;
}

Expected<std::string> ReadArgumentFile(const std::string& path) {
  const std::string cannot = "cannot read the file " + Quoted(path);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return Error(cannot);
  std::string bytes;
  bool noMemory = false;
  try {
    char chunk[1 << 16];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
  } catch (const std::exception&) {  // bad_alloc, or length_error
    noMemory = true;
  }
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (noMemory) return Error(cannot + ": not enough memory");
  if (failed) return Error(cannot);
  return bytes;
}

Expected<Arg> ParseArg(Type type, std::string_view text) {
  Arg a{};
  a.type = type;
  if (type == Type::String) {
    if (!text.empty() && text[0] == '@' && text.size() == 1) return Error("no file named after the @");
    Expected<std::string> bytes =
        !text.empty() && text[0] == '@' ? ReadArgumentFile(std::string(text.substr(1))) : ParseEscapes(text);
    if (!bytes) return bytes.error();
    a.text = std::move(*bytes);
    return a;
  }
  Expected<int32_t> word = type == Type::Color ? ParseColor(text) : ParseInteger(text);
  if (!word) return word.error();
  a.word = *word;
  return a;
}

bool AsksForHelp(std::string_view word) { return word == "--help" || word == "-h" || word == "/?"; }

}  // namespace plughost

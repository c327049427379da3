// The text forms of arguments and results on plughost's command line.
#include "refhost/plughost_args.h"

#include <algorithm>
#include <limits>

namespace plughost {

using refhost::Arg;
using refhost::Type;

namespace {

std::nullopt_t Refuse(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return std::nullopt;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> ParseEscapes(std::string_view text, std::string* error) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (i + 1 == text.size()) return Refuse(error, "bad escape: a lone backslash at the end");
    char e = text[++i];
    if (e == '\\') {
      out += '\\';
    } else if (e == 'r') {
      out += '\r';
    } else if (e == 'n') {
      out += '\n';
    } else if (e == 'x' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      return Refuse(error, "bad escape \\" + std::string(1, e) + " at byte " + std::to_string(i - 1) +
                               " (use \\xNN, \\r, \\n or \\\\)");
    }
  }
  return out;
}

std::string Escape(std::string_view bytes) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::optional<int32_t> ParseInteger(std::string_view text, std::string* error) {
  size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    i = 1;
  }
  if (i == text.size()) return Refuse(error, "not an integer: \"" + std::string(text) + "\"");
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return Refuse(error, "not an integer: \"" + std::string(text) + "\"");
    value = value * 10 + (text[i] - '0');
    if (value > int64_t{1} << 31) {  // stop before the value can overflow
      return Refuse(error, "integer out of range: " + std::string(text));
    }
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return Refuse(error, "integer out of range: " + std::string(text));
  return static_cast<int32_t>(value);
}

std::optional<int32_t> ParseColor(std::string_view text, std::string* error) {
  if (text.size() >= 2 && text[0] == '&' && (text[1] == 'h' || text[1] == 'H')) {
    std::string_view digits = text.substr(2);
    if (digits.empty() || digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return HexDigit(c) >= 0; }))
      return Refuse(error, "not a colour: \"" + std::string(text) + "\" (use &hRRGGBB)");
    int32_t value = 0;
    for (char c : digits) value = value * 16 + HexDigit(c);
    return value;
  }
  std::optional<int32_t> value = ParseInteger(text);
  if (!value) return Refuse(error, "not a colour: \"" + std::string(text) + "\" (use &hRRGGBB or a decimal)");
  if (*value < 0 || *value > 0xFFFFFF) return Refuse(error, "colour out of range: " + std::string(text));
  return value;
}

std::optional<Arg> ParseArg(Type type, std::string_view text, std::string* error) {
  Arg a{};
  a.type = type;
  if (type == Type::String) {
    std::optional<std::string> bytes = ParseEscapes(text, error);
    if (!bytes) return std::nullopt;
    a.text = std::move(*bytes);
    return a;
  }
  std::optional<int32_t> word = type == Type::Color ? ParseColor(text, error) : ParseInteger(text, error);
  if (!word) return std::nullopt;
  a.word = *word;
  return a;
}

}  // namespace plughost

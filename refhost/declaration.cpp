// Declarations in the host's dialect: NAME(PARAM As TYPE, ...) [As TYPE].
// Names and keywords are the same in any case.
#include <cctype>

#include "refhost/internal.h"

namespace refhost {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

namespace {

struct Cursor {
  std::string_view s;
  size_t i = 0;

  void SkipSpace() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  }
  // A miss still skips the blanks but consumes nothing else, so the caller can try another form at
  // the same place.
  bool Take(char c) {
    SkipSpace();
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  std::string_view Identifier() {
    SkipSpace();
    size_t start = i;
    auto ok = [&](size_t k, bool first) {
      unsigned char c = static_cast<unsigned char>(s[k]);
      return std::isalpha(c) || c == '_' || (!first && std::isdigit(c));
    };
    // When the first character cannot start a name, i stays on it and the result is empty, which
    // tells the caller that no name follows.
    if (i < s.size() && ok(i, true))
      while (++i < s.size() && ok(i, false)) {
      }
    return s.substr(start, i - start);
  }
  bool AtEnd() {
    SkipSpace();
    return i == s.size();
  }
};

Type TypeOf(std::string_view name) {
  if (EqualsIgnoringCase(name, "String")) return Type::String;
  if (EqualsIgnoringCase(name, "Integer")) return Type::Integer;
  if (EqualsIgnoringCase(name, "Color")) return Type::Color;
  return Type::Other;
}

// "As TYPE": the type's name, or empty if the text does not follow.
std::string_view AsType(Cursor& c) {
  if (!EqualsIgnoringCase(c.Identifier(), "As")) return {};
  return c.Identifier();
}

}  // namespace

// The whole text must fit the form. "Mix(a As String, b As Sound) As Integer" gives the name Mix,
// the parameters String and Other, and the result Integer. Without the last two words the result
// stays unset.
std::optional<Declaration> ParseDeclaration(std::string_view text) {
  Cursor c{text};
  Declaration d;
  d.name = std::string(c.Identifier());
  if (d.name.empty() || !c.Take('(')) return std::nullopt;
  if (!c.Take(')')) {
    do {
      if (c.Identifier().empty()) return std::nullopt;
      std::string_view type = AsType(c);
      if (type.empty()) return std::nullopt;
      // The two lists grow together, so one index serves both. The second keeps the spelling of a
      // type that TypeOf reduces to Other.
      d.params.push_back(TypeOf(type));
      d.paramTypeNames.emplace_back(type);
    } while (c.Take(','));
    if (!c.Take(')')) return std::nullopt;
  }
  if (!c.AtEnd()) {
    std::string_view type = AsType(c);
    if (type.empty() || !c.AtEnd()) return std::nullopt;
    d.result = TypeOf(type);
  }
  return d;
}

}  // namespace refhost

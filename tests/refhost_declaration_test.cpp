// The reference host's reading of declarations in the host's dialect.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "refhost/refhost.h"

namespace {

using refhost::Type;

TEST(Declarations, ReadTheHostsDialect) {
  const Type S = Type::String, I = Type::Integer, C = Type::Color, O = Type::Other;
  // Keywords and type names are read in any case and with loose spacing, but typeNames keeps the
  // spelling of the source, so "INTEGER" stays as written while its type is Integer. A type
  // besides String, Integer and Color becomes Other, and its name is then what tells a Sound from
  // a Double. A missing result type is an empty optional, which is not the same as Other.
  const struct {
    const char* text;
    const char* name;
    std::vector<Type> params;
    std::vector<std::string> typeNames;
    std::optional<Type> result;
  } cases[] = {
      {"Zo_GetFontID(Font as String) as Integer", "Zo_GetFontID", {S}, {"String"}, I},
      // clang-format off
      {"Zo_MakeStyle(Start As Integer, Font As String, Face As Integer, Size As Integer, Col As Color) As String",
       "Zo_MakeStyle", {I, S, I, I, C}, {"Integer", "String", "Integer", "Integer", "Color"}, S},
      {"Zo_NthField(source As String, separator As String, fieldNumber As Integer) as String",
       "Zo_NthField", {S, S, I}, {"String", "String", "Integer"}, S},
      // clang-format on
      {"vep_Sound2String(A as Sound) as String", "vep_Sound2String", {O}, {"Sound"}, S},
      {"f(a AS string, b aS INTEGER, c as COLOR) AS integer", "f", {S, I, C}, {"string", "INTEGER", "COLOR"}, I},
      {"  g ( a As String ,b As String )  As  Color  ", "g", {S, S}, {"String", "String"}, C},
      {"NoArgs() As Integer", "NoArgs", {}, {}, I},
      {"Beep()", "Beep", {}, {}, std::nullopt},
      {"Play(s As Sound)", "Play", {O}, {"Sound"}, std::nullopt},
      {"h(x As Double) As Boolean", "h", {O}, {"Double"}, O},
      {"_under_1(a_1 As String) As String", "_under_1", {S}, {"String"}, S},
  };
  for (const auto& c : cases) {
    std::optional<refhost::Declaration> d = refhost::ParseDeclaration(c.text);
    // Fatal, since the lines below read through the optional.
    ASSERT_TRUE(d) << c.text;
    EXPECT_EQ(d->name, c.name) << c.text;
    EXPECT_EQ(d->params, c.params) << c.text;
    EXPECT_EQ(d->paramTypeNames, c.typeNames) << c.text;
    EXPECT_EQ(d->result, c.result) << c.text;
  }
}

TEST(Declarations, MalformedOnesAreRefused) {
  // Many of these are one step away from a valid text. "f()" alone would be accepted, as "Beep()"
  // is above, so "f() As" fails for the missing type and "f() As String x" for what follows a
  // complete declaration. A name may start with an underscore but not with a digit, which rules
  // out "1f()" and "1x".
  for (const char* text : {"", "f", "(a As String)", "1f()", "f(", "f(a String)", "f(a As)", "f(As String)",
                           "f(a As String", "f(a As String,)", "f(,)", "f() As", "f() As String x", "f() Integer",
                           "f(a As String) As String;", "f(a As String b As String)", "f(a As 1x)"}) {
    EXPECT_FALSE(refhost::ParseDeclaration(text)) << text;
  }
}

}  // namespace

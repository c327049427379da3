// The reference host itself: its command-line forms, its reading of
// declarations, the layout and placement of its string records, its entry
// points and its calls by declaration. The plug-in here is a small one of the
// test's own, so that a fault shows in the host and not in a plug-in.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "refhost/refhost.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>

#include <cerrno>
#endif

namespace {

using namespace std::string_literals;
using refhost::Arg;
using refhost::HostString;
using refhost::Placement;
using refhost::Type;

// ---------------------------------------------------------------------------
// Escapes

TEST(Escapes, ParseAndPrint) {
  // Each row is checked both ways: text is parsed to bytes, then those bytes are printed again. A
  // null printed means that text is already the form Escape gives. Otherwise the two differ, as
  // with "\x0a", which comes back as "\n", or lower-case hex digits, which come back in capitals.
  const struct {
    const char* text;
    // A row with a zero byte needs the s suffix on its literal. Without it the string would be
    // built from a char pointer and end at the first zero, leaving "\x00\x7F\x80\xFF" empty.
    std::string bytes;
    const char* printed;  // Escape(bytes), where it differs from text
  } cases[] = {
      {"", "", nullptr},
      {"plain text ~!", "plain text ~!", nullptr},
      {"a\\\\b", "a\\b", nullptr},
      {"\\r\\n", "\r\n", nullptr},
      {"\\x00\\x7F\\x80\\xFF", "\x00\x7F\x80\xFF"s, nullptr},
      {"\\xab\\xCd", "\xAB\xCD", "\\xAB\\xCD"},
      {"\\x0a\\x0D\\x5C", "\n\r\\", "\\n\\r\\\\"},
      {"\\x41\\x7e\\x20", "A~ ", "A~ "},
      {"\\x09", "\t", nullptr},
  };
  for (const auto& c : cases) {
    std::string error;
    std::optional<std::string> bytes = refhost::ParseEscapes(c.text, &error);
    ASSERT_TRUE(bytes) << c.text << ": " << error;
    EXPECT_EQ(*bytes, c.bytes) << c.text;
    EXPECT_EQ(refhost::Escape(c.bytes), c.printed ? c.printed : c.text) << c.text;
  }
}

// The printed form has to be plain ASCII from 0x20 to 0x7E and still lose nothing when it is
// parsed back.
TEST(Escapes, EveryByteValueRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string printed = refhost::Escape(all);
  // The loop variable is unsigned so that bytes from 0x80 up compare as 128 to 255. As signed
  // chars they would be negative and would be shown wrongly in the message.
  for (unsigned char c : printed) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int(c) << " printed as is";
  EXPECT_EQ(refhost::ParseEscapes(printed), all);
}

TEST(Escapes, BadEscapesAreRefused) {
  // A backslash may be followed only by another backslash, r, n, or a small x with two hex digits.
  // Even "\t" is refused, since a tab is written "\x09". The last text is three backslashes: the
  // first two make a pair and the third is left without a partner.
  for (const char* text : {"\\", "ab\\", "\\t", "\\0", "\\x", "\\x4", "a\\x4", "\\xG0", "\\x4g", "\\X41", "\\\\\\"}) {
    std::string error;
    EXPECT_FALSE(refhost::ParseEscapes(text, &error)) << text;
    EXPECT_NE(error.find("bad escape"), std::string::npos) << text << ": " << error;
  }
}

// ---------------------------------------------------------------------------
// Integers, colours, arguments

TEST(Numbers, Integers) {
  // A sign and leading zeros are accepted, and both ends of the 32-bit range are reached exactly.
  // "-2147483648" has to work although its digits without the sign do not fit an int32_t.
  const struct {
    const char* text;
    int32_t value;
  } good[] = {
      {"0", 0}, {"-0", 0}, {"+5", 5}, {"007", 7}, {"-1", -1},
      {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"+2147483647", INT32_MAX},
  };
  for (const auto& c : good) EXPECT_EQ(refhost::ParseInteger(c.text), c.value) << c.text;

  // The two reasons keep a well-formed number that is too large apart from text that is no number.
  // The 23-digit value would overflow 64 bits as well and must still be reported as out of range.
  // Spaces are not skipped on either side.
  const struct {
    const char* text;
    const char* why;
  } bad[] = {
      {"2147483648", "out of range"}, {"-2147483649", "out of range"}, {"99999999999999999999999", "out of range"},
      {"", "not an integer"}, {"-", "not an integer"}, {"+", "not an integer"}, {" 1", "not an integer"},
      {"1 ", "not an integer"}, {"1.0", "not an integer"}, {"0x10", "not an integer"}, {"--1", "not an integer"},
      {"&h10", "not an integer"},
  };
  for (const auto& c : bad) {
    std::string error;
    EXPECT_FALSE(refhost::ParseInteger(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.text << ": " << error;
  }
}

TEST(Numbers, Colours) {
  // A colour is either hex after "&h", in any case, or plain decimal, and both forms share the
  // range 0 to 0xFFFFFF. "&hFFFFFF" and "16777215" are the same value.
  const struct {
    const char* text;
    int32_t value;
  } good[] = {
      {"&hFF00FF", 0xFF00FF}, {"&h0", 0}, {"&Hff", 0xFF}, {"&h00ABcd", 0xABCD},
      {"&hFFFFFF", 0xFFFFFF}, {"0", 0}, {"16777215", 0xFFFFFF}, {"255", 255},
  };
  for (const auto& c : good) EXPECT_EQ(refhost::ParseColor(c.text), c.value) << c.text;
  // "&h1000000" and "16777216" are the same number, one above the limit. A minus sign is refused
  // in both notations.
  for (const char* text : {"&h", "&h1000000", "&hGG", "&h-1", "#FF0000", "16777216", "-1", "", "red"})
    EXPECT_FALSE(refhost::ParseColor(text)) << text;
}

// The declared type picks the reader and the field that is filled: text for strings, word for the
// rest. So "&h10" would do for a colour but is refused for an Integer, and "-5" is an Integer but
// no colour.
TEST(Numbers, ArgumentsByDeclaredType) {
  std::optional<Arg> s = refhost::ParseArg(Type::String, "a\\x00b");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->type, Type::String);
  EXPECT_EQ(s->text, "a\0b"s);
  // Parsed text gives a string that is present. A null string argument is made by setting this
  // flag, as the call tests below do.
  EXPECT_FALSE(s->null);

  std::optional<Arg> i = refhost::ParseArg(Type::Integer, "-12");
  ASSERT_TRUE(i);
  EXPECT_EQ(i->type, Type::Integer);
  EXPECT_EQ(i->word, -12);

  std::optional<Arg> c = refhost::ParseArg(Type::Color, "&h102030");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->type, Type::Color);
  EXPECT_EQ(c->word, 0x102030);

  std::optional<Arg> o = refhost::ParseArg(Type::Other, "16");  // a handle such as a Sound
  ASSERT_TRUE(o);
  EXPECT_EQ(o->type, Type::Other);
  EXPECT_EQ(o->word, 16);

  EXPECT_FALSE(refhost::ParseArg(Type::String, "\\q"));
  EXPECT_FALSE(refhost::ParseArg(Type::Integer, "&h10"));
  EXPECT_FALSE(refhost::ParseArg(Type::Color, "-5"));
  EXPECT_FALSE(refhost::ParseArg(Type::Other, "x"));
}

// ---------------------------------------------------------------------------
// Declarations

TEST(Declarations, ReadTheHostsDialect) {
  // The short names keep the table readable. O covers each type name that is not String, Integer
  // or Color.
  const Type S = Type::String, I = Type::Integer, C = Type::Color, O = Type::Other;
  const struct {
    const char* text;
    const char* name;
    std::vector<Type> params;
    // This list runs parallel to params and holds the names as written, so a Sound parameter can
    // still be named after its type has become Type::Other.
    std::vector<std::string> typeNames;
    std::optional<Type> result;
  } cases[] = {
      {"Zo_GetFontID(Font as String) as Integer", "Zo_GetFontID", {S}, {"String"}, I},
      {"Zo_MakeStyle(Start As Integer, Font As String, Face As Integer, Size As Integer, Col As Color) As String",
       "Zo_MakeStyle", {I, S, I, I, C}, {"Integer", "String", "Integer", "Integer", "Color"}, S},
      {"Zo_NthField(source As String, separator As String, fieldNumber As Integer) as String",
       "Zo_NthField", {S, S, I}, {"String", "String", "Integer"}, S},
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
    ASSERT_TRUE(d) << c.text;
    EXPECT_EQ(d->name, c.name) << c.text;
    EXPECT_EQ(d->params, c.params) << c.text;
    EXPECT_EQ(d->paramTypeNames, c.typeNames) << c.text;
    EXPECT_EQ(d->result, c.result) << c.text;
  }
}

TEST(Declarations, MalformedOnesAreRefused) {
  // The parser has to consume the whole text: a semicolon or a further word after a complete
  // declaration is an error, and so is a result type without As.
  for (const char* text : {"", "f", "(a As String)", "1f()", "f(", "f(a String)", "f(a As)", "f(As String)",
                           "f(a As String", "f(a As String,)", "f(,)", "f() As", "f() As String x", "f() Integer",
                           "f(a As String) As String;", "f(a As String b As String)", "f(a As 1x)"}) {
    EXPECT_FALSE(refhost::ParseDeclaration(text)) << text;
  }
}

// ---------------------------------------------------------------------------
// String records and their placement

// Whether one byte at `p` can be read, found without touching it.
bool Readable(const void* p) {
#if defined(_WIN32)
  MEMORY_BASIC_INFORMATION info;
  if (!VirtualQuery(p, &info, sizeof info) || info.State != MEM_COMMIT) return false;
  // PAGE_GUARD is a flag added to another protection value, so the bits are tested instead of
  // comparing the whole value.
  return !(info.Protect & (PAGE_NOACCESS | PAGE_GUARD));
#else
  // The kernel reads the byte for write(2) and says EFAULT where it cannot.
  int fds[2];
  // Without a pipe nothing can be probed, and false is returned. A check that expects a readable
  // byte then fails, but one that expects an unreadable byte would pass.
  if (pipe(fds) != 0) return false;
  // The pipe is new and empty, so a write of one byte does not block. Bad memory makes write
  // return -1 and raises no signal, which lets the test go on.
  bool ok = write(fds[1], p, 1) == 1;
  int saved = errno;
  close(fds[0]);
  close(fds[1]);
  if (!ok) {
    // Only EFAULT shows that the address was the cause. Another error fails the test instead of
    // being counted as an unreadable page.
    EXPECT_EQ(saved, EFAULT);
  }
  return ok;
#endif
}

// The checks assume pages of 4096 bytes. On a system with larger pages this still holds for a page
// start, but also for addresses inside a page.
bool PageAligned(const void* p) { return reinterpret_cast<uintptr_t>(p) % 4096 == 0; }

TEST(Records, LayoutOfTheHostsWords) {
  // Offsets are counted in pointer-sized words so that the same checks serve 32-bit and 64-bit
  // builds: length is at byte 12 in the first and byte 24 in the second.
  const size_t word = sizeof(uintptr_t);
  EXPECT_EQ(offsetof(refhost::StringRecord, buffer), 1 * word);
  EXPECT_EQ(offsetof(refhost::StringRecord, length), 3 * word);
  EXPECT_EQ(offsetof(refhost::MethodRecord, routine), 0u);
  EXPECT_EQ(offsetof(refhost::MethodRecord, reserved), 1 * word);
  EXPECT_EQ(offsetof(refhost::MethodRecord, declaration), 2 * word);
#if defined(__i386__)
  // With 4-byte words the records are exactly four and three words long, so there is no padding
  // and no extra field at the end.
  EXPECT_EQ(sizeof(refhost::StringRecord), 16u);
  EXPECT_EQ(sizeof(refhost::MethodRecord), 12u);
#endif
}

class Placements : public testing::TestWithParam<Placement> {};

TEST_P(Placements, TextAtTheBuffersSecondByteFollowedByAZero) {
  refhost::Host host;
  // The sizes put the end of the text just below, at and above a page boundary. The text with a
  // zero inside shows that length, and not the first zero, marks the end.
  for (const std::string& text : {""s, "a"s, "abc\0def"s, std::string(4094, 'x'), std::string(4095, '\xFF'),
                                  std::string(4096, 'y'), std::string(10000, 'z')}) {
    HostString s = host.MakeString(text, GetParam());
    ASSERT_NE(s, nullptr);
    // The checks below index the buffer by the text's size, so a wrong length must stop the test
    // first.
    ASSERT_EQ(s->length, static_cast<int32_t>(text.size()));
    EXPECT_EQ(std::memcmp(s->buffer + 1, text.data(), text.size()), 0) << text.size();
    EXPECT_EQ(s->buffer[text.size() + 1], '\0') << text.size();
    EXPECT_EQ(refhost::Host::Bytes(s), text);
    const char* end = s->buffer + 1 + text.size() + 1;  // just past the zero byte
    switch (GetParam()) {
      case Placement::Heap:
        break;
      case Placement::GuardAfter:
        // Because the end is fixed to the page boundary, the start moves with the length: a text
        // of 4095 characters starts on a page boundary itself, a shorter one somewhere inside the
        // page.
        EXPECT_TRUE(PageAligned(end)) << text.size();
        EXPECT_TRUE(Readable(end - 1));
        EXPECT_FALSE(Readable(end)) << text.size();
        break;
      case Placement::GuardBefore:
        // Here the start is fixed and the end moves, so this placement catches reads before the
        // text and GuardAfter catches reads behind it. One record cannot show both for every
        // length.
        EXPECT_TRUE(PageAligned(s->buffer + 1)) << text.size();
        EXPECT_TRUE(Readable(s->buffer + 1));
        EXPECT_FALSE(Readable(s->buffer)) << "the buffer's first byte is readable";
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(All, Placements,
                         testing::Values(Placement::Heap, Placement::GuardAfter, Placement::GuardBefore),
                         [](const testing::TestParamInfo<Placement>& p) {
                           // The result becomes part of the test's name, where GoogleTest accepts
                           // only letters, digits and underscores and needs each name to be
                           // unique.
                           return p.param == Placement::Heap         ? "Heap"
                                  : p.param == Placement::GuardAfter ? "GuardAfter"
                                                                     : "GuardBefore";
                         });

// ---------------------------------------------------------------------------
// Entry points, reached as a plug-in reaches them

using RegisterVersion = void(REFHOST_CALL*)(int32_t);
using RegisterMethod = int32_t(REFHOST_CALL*)(const refhost::MethodRecord*);
using GetCString = const char*(REFHOST_CALL*)(HostString);
using BuildString = HostString(REFHOST_CALL*)(const void*, int32_t);

// F has to repeat the entry's exact signature, REFHOST_CALL included, because the cast checks
// nothing. An unknown or withheld name gives a null pointer, and each use adds a line to the
// lookup log of the newest host.
template <typename F>
F Entry(const char* name) {
  return reinterpret_cast<F>(refhost::Host::Resolve(name));
}

TEST(Entries, TheResolverAnswersTheFourNamesAndLogsEveryLookup) {
  refhost::Host host;
  for (const char* name : {"RegisterPluginVersion", "PluginRegisterMethod", "StringGetCString", "REALBuildString"})
    EXPECT_NE(refhost::Host::Resolve(name), nullptr) << name;
  EXPECT_EQ(refhost::Host::Resolve("REALbuildstring"), nullptr);  // names are exact
  EXPECT_EQ(refhost::Host::Resolve("StringLength"), nullptr);
  EXPECT_EQ(refhost::Host::Resolve(""), nullptr);
  // From here on the name is refused, though it was answered in the loop above. Pointers handed
  // out earlier are not tested here.
  host.Withhold("REALBuildString");
  EXPECT_EQ(refhost::Host::Resolve("REALBuildString"), nullptr);
  EXPECT_NE(refhost::Host::Resolve("StringGetCString"), nullptr);
  // The log keeps order, repeats, failed lookups and even the empty name: four from the loop,
  // three unknown names, then the withheld name and the one that still works.
  EXPECT_EQ(host.lookups(),
            (std::vector<std::string>{"RegisterPluginVersion", "PluginRegisterMethod", "StringGetCString",
                                      "REALBuildString", "REALbuildstring", "StringLength", "", "REALBuildString",
                                      "StringGetCString"}));
  host.ClearLookups();
  EXPECT_TRUE(host.lookups().empty());
}

TEST(Entries, TheNewestLiveHostAnswers) {
  refhost::Host outer;
  {
    refhost::Host inner;
    // Both hosts are alive here, and only the newer one may record the lookup.
    refhost::Host::Resolve("x");
    EXPECT_EQ(inner.lookups().size(), 1u);
    EXPECT_TRUE(outer.lookups().empty());
  }
  // Destroying inner has to make outer the answering host again. Its log then holds "y" alone,
  // which also shows that "x" was not passed on to it.
  refhost::Host::Resolve("y");
  EXPECT_EQ(outer.lookups(), std::vector<std::string>{"y"});
}

TEST(Entries, StringsFromAndToThePlugin) {
  refhost::Host host;
  auto getCString = Entry<GetCString>("StringGetCString");
  auto buildString = Entry<BuildString>("REALBuildString");

  // A null handle reads as an empty text, never as a null address.
  const char* empty = getCString(nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(*empty, '\0');
  HostString s = host.MakeString("abc");
  // The address points into the record itself, past the leading byte; no copy is made. It is
  // therefore tied to the record's buffer.
  EXPECT_EQ(getCString(s), s->buffer + 1);

  // REALBuildString copies the bytes it is given, zero bytes included.
  char bytes[] = {'x', '\0', 'y'};
  HostString made = buildString(bytes, 3);
  // The source is changed after the call, so the "x" expected below can only come from a copy made
  // during it.
  bytes[0] = 'X';
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(refhost::Host::Bytes(made), "x\0y"s);
  // The zero follows the three bytes: index 0 is the leading byte, 1 to 3 are the text, 4 is the
  // terminator.
  EXPECT_EQ(made->buffer[4], '\0');
  HostString none = buildString(nullptr, 0);  // count 0 may come with a null address
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->length, 0);
  // A null address is accepted only with count 0. With any larger count there is nothing to copy,
  // and a negative count is refused even with a good address. Refusal is a null handle.
  EXPECT_EQ(buildString(nullptr, 1), nullptr);
  EXPECT_EQ(buildString(bytes, -1), nullptr);
  EXPECT_EQ(buildString(bytes, INT32_MIN), nullptr);
}

// ---------------------------------------------------------------------------
// A plug-in of the test's own: its routines show what arrives.

int32_t REFHOST_CALL Weigh(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g,
                           int32_t h) {
  // Each position has its own weight, so arguments that are swapped or dropped change the sum.
  return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h;
}
// INT32_MIN has no positive counterpart in 32 bits and the negation would overflow, so callers
// must not pass it.
int32_t REFHOST_CALL Negate(int32_t a) { return -a; }
// A null handle gives -1, which keeps it apart from an empty string, whose length is 0.
int32_t REFHOST_CALL LengthOf(HostString s) { return s ? s->length : -1; }
// Takes strings on both sides of an integer, so a handle and a number mixed up in the call would
// show. The result is built with an explicit count and keeps zero bytes; the local out may go away
// because REALBuildString copies.
HostString REFHOST_CALL Join(HostString a, int32_t n, HostString b) {
  std::string out = refhost::Host::Bytes(a) + std::to_string(n) + refhost::Host::Bytes(b);
  return Entry<BuildString>("REALBuildString")(out.data(), static_cast<int32_t>(out.size()));
}
// A null result is allowed and reaches the caller as a null string, not as an error.
HostString REFHOST_CALL Nothing(HostString) { return nullptr; }
// Hands back the argument's own handle. The host expects a newly built string and must report
// this.
HostString REFHOST_CALL Same(HostString a) { return a; }
// Overwrites the first character of the argument in place, so "x" becomes "!". The result is a
// proper new string, which leaves the changed argument as the only fault to find.
HostString REFHOST_CALL Scribble(HostString a) {
  if (a && a->length > 0) a->buffer[1] = '!';
  return Entry<BuildString>("REALBuildString")("", 0);
}
int32_t REFHOST_CALL Colour(int32_t c) { return c & 0xFF; }
int32_t REFHOST_CALL SoundWord(int32_t w) { return w; }

// The order is part of the tests: Negate is looked up at index 1 and Join at 3, and the unreadable
// entry must stay last because a test takes it with back(). Callers use the name in the
// declaration, so Colour is reached as "Blue".
const refhost::MethodRecord kMethods[] = {
    {reinterpret_cast<const void*>(&Weigh), 0,
     "Weigh(a As Integer, b As Integer, c As Integer, d As Integer, e As Integer, f As Integer, g As Integer, "
     "h As Integer) As Integer"},
    {reinterpret_cast<const void*>(&Negate), 0, "Negate(a As Integer) As Integer"},
    {reinterpret_cast<const void*>(&LengthOf), 0, "LengthOf(s As String) As Integer"},
    {reinterpret_cast<const void*>(&Join), 0, "Join(a As String, n As Integer, b As String) As String"},
    {reinterpret_cast<const void*>(&Nothing), 0, "Nothing(a As String) As String"},
    {reinterpret_cast<const void*>(&Same), 0, "Same(a As String) As String"},
    {reinterpret_cast<const void*>(&Scribble), 0, "Scribble(a As String) As String"},
    {reinterpret_cast<const void*>(&Colour), 0, "Blue(c As Color) As Integer"},
    {reinterpret_cast<const void*>(&SoundWord), 0, "SoundWord(s As Sound) As Integer"},
    {reinterpret_cast<const void*>(&SoundWord), 0, "Unreadable(s As"},
};

// Does what a plug-in's entry does: it receives nothing but the resolver and fetches each host
// function by name. The version 7 is read back by the registration test.
void REFHOST_CALL TestPluginMain(void* (REFHOST_CALL* resolve)(const char*)) {
  reinterpret_cast<RegisterVersion>(resolve("RegisterPluginVersion"))(7);
  auto registerMethod = reinterpret_cast<RegisterMethod>(resolve("PluginRegisterMethod"));
  for (const refhost::MethodRecord& m : kMethods) registerMethod(&m);
}

// Every test gets a new fixture, and with it a new host and a new set of registrations. host_ is
// built before SetUp runs, so it is the newest live host when the plug-in registers and when its
// routines look up REALBuildString.
class Calls : public testing::Test {
 protected:
  void SetUp() override { TestPluginMain(&refhost::Host::Resolve); }

  std::optional<refhost::Result> Call(const char* name, const std::vector<Arg>& args) {
    const refhost::Registration* r = host_.Find(name);
    // ASSERT_NE cannot be used in a function that returns a value, so a missing method is recorded
    // as a failure and the null is handled on the next line.
    EXPECT_NE(r, nullptr) << name;
    if (!r) return std::nullopt;
    // Clearing first means that a message checked afterwards comes from this call and not from an
    // earlier one.
    error_.clear();
    return host_.Call(*r, args, &error_);
  }

  // The braces fill type, text, null and word in that order. Str stops after the text and leaves
  // the other two at their defaults.
  static Arg Int(int32_t v) { return Arg{Type::Integer, "", false, v}; }
  static Arg Str(std::string t) { return Arg{Type::String, std::move(t)}; }

  refhost::Host host_;
  std::string error_;
};

TEST_F(Calls, RegistrationsAreKeptInOrderAndFoundByNameInAnyCase) {
  EXPECT_EQ(host_.version(), 7);
  // The unreadable declaration counts too: it is kept in the list although Find does not return
  // it. The loop below indexes by this size, so a mismatch ends the test.
  ASSERT_EQ(host_.registrations().size(), std::size(kMethods));
  for (size_t i = 0; i < std::size(kMethods); ++i) {
    EXPECT_EQ(host_.registrations()[i].declarationText, kMethods[i].declaration);
    EXPECT_EQ(host_.registrations()[i].record.routine, kMethods[i].routine);
  }
  // Addresses are compared, so Find must return the stored registration itself. "negate" and
  // "JOIN" show that case is ignored, while "Nego" below shows that a shared beginning is not
  // enough.
  EXPECT_EQ(host_.Find("negate"), &host_.registrations()[1]);
  EXPECT_EQ(host_.Find("JOIN"), &host_.registrations()[3]);
  EXPECT_EQ(host_.Find("Unreadable"), nullptr);  // its declaration could not be read
  EXPECT_EQ(host_.Find("Nego"), nullptr);
}

TEST_F(Calls, ArgumentsArriveInDeclaredOrderAsSigned32BitWords) {
  std::vector<Arg> eight;
  // Each value has its own power of ten and the second half is negative. With the weights 1 to 8
  // the sum is 4321 - 8765 = -4444, so an argument out of place or a lost sign shows in the
  // digits.
  for (int32_t v : {1, 10, 100, 1000, -1, -10, -100, -1000}) eight.push_back(Int(v));
  std::optional<refhost::Result> r = Call("Weigh", eight);
  ASSERT_TRUE(r) << error_;
  EXPECT_EQ(r->type, Type::Integer);
  EXPECT_EQ(r->integer, 1 + 20 + 300 + 4000 - 5 - 60 - 700 - 8000);

  // The range starts at INT32_MIN + 1 because both Negate and the -v below would overflow on
  // INT32_MIN itself.
  for (int32_t v : {0, 1, -1, INT32_MAX, INT32_MIN + 1}) {
    r = Call("Negate", {Int(v)});
    ASSERT_TRUE(r) << error_;
    EXPECT_EQ(r->integer, -v) << v;
  }
  r = Call("Blue", {Arg{Type::Color, "", false, 0x102030}});
  ASSERT_TRUE(r) << error_;
  // Blue keeps the low byte of 0x102030, which is 0x30.
  EXPECT_EQ(r->integer, 0x30);
  // A word of a type the host does not know passes through unchanged, sign included.
  r = Call("SoundWord", {Arg{Type::Other, "", false, -7}});
  ASSERT_TRUE(r) << error_;
  EXPECT_EQ(r->integer, -7);
}

TEST_F(Calls, StringsGoAsHandlesAndComeBackAsNewStrings) {
  for (Placement p : {Placement::Heap, Placement::GuardAfter, Placement::GuardBefore}) {
    // The same join has to give the same text under every placement. With a guard page on either
    // side, a read outside the text would fault instead of passing unseen.
    host_.placement = p;
    std::optional<refhost::Result> r = Call("Join", {Str("a\0b"s), Int(-42), Str("")});
    ASSERT_TRUE(r) << error_;
    EXPECT_EQ(r->type, Type::String);
    EXPECT_FALSE(r->null);
    // The zero byte inside the first string must survive both ways, and the empty last argument
    // adds nothing: the result is six bytes long.
    EXPECT_EQ(r->text, "a\0b-42"s);
  }
  Arg null = Str("ignored");
  // The flag wins over the text: the routine receives a null handle and answers -1, not 7, the
  // length of "ignored".
  null.null = true;
  std::optional<refhost::Result> r = Call("LengthOf", {null});
  ASSERT_TRUE(r) << error_;
  EXPECT_EQ(r->integer, -1);

  r = Call("Nothing", {Str("x")});
  ASSERT_TRUE(r) << error_;
  // The call succeeds and only the flag tells a null string from an empty one, since text is empty
  // in both cases.
  EXPECT_TRUE(r->null);
  EXPECT_EQ(r->text, "");
}

TEST_F(Calls, FaultsOfTheCallerOrThePluginAreReported) {
  // The first six rows are refused for the count or type of their arguments; the last two are
  // faults of the routine itself. Types must match exactly: an Integer is refused for a Color
  // although both travel as 32-bit words. The Sound row shows that the message uses the declared
  // type name.
  const struct {
    const char* method;
    std::vector<Arg> args;
    const char* error;
  } cases[] = {
      {"Negate", {}, "takes 1 argument, not 0"},
      {"Negate", {Int(1), Int(2)}, "takes 1 argument, not 2"},
      {"Negate", {Str("1")}, "argument 1 must be Integer, not String"},
      {"LengthOf", {Int(1)}, "argument 1 must be String, not Integer"},
      {"Blue", {Int(1)}, "argument 1 must be Color, not Integer"},
      {"SoundWord", {Int(1)}, "argument 1 must be Sound"},
      {"Same", {Str("x")}, "returned a handle that is no new string"},
      {"Scribble", {Str("x")}, "changed its argument 1"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(Call(c.method, c.args)) << c.method;
    EXPECT_NE(error_.find(c.error), std::string::npos) << c.method << ": " << error_;
  }
  // Find does not return this entry, so it is taken from the end of the list and handed to Call
  // directly. Call has to refuse it by itself, even with no arguments.
  refhost::Registration unreadable = host_.registrations().back();
  EXPECT_FALSE(host_.Call(unreadable, {}, &error_));
  EXPECT_NE(error_.find("could not be read"), std::string::npos) << error_;
}

// ---------------------------------------------------------------------------
// Modules

TEST(Modules, LoadFailuresSayWhy) {
  std::string error;
  EXPECT_FALSE(refhost::Module::Load(refhost::PluginPath("no_such_plugin"), refhost::LoadMode::Normal, &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
#if !defined(_WIN32)
  // The load mode is the reason expected here, not the file: this message must name the platform,
  // where the case above must say that the file cannot be opened.
  EXPECT_FALSE(refhost::Module::Load(refhost::PluginPath("fieldtext"), refhost::LoadMode::NoStartup, &error));
  EXPECT_NE(error.find("Windows only"), std::string::npos) << error;
#endif
}

TEST(Modules, PluginPathIsBesideTheProgram) {
  std::string path = refhost::PluginPath("fieldtext");
#if defined(_WIN32)
  // The count is the length of the expected ending: one separator, nine letters of the name and
  // four characters of ".dll". The ending ".so" is one shorter, hence 13 below.
  EXPECT_EQ(path.substr(path.size() - 14), "\\fieldtext.dll");
#else
  EXPECT_EQ(path.substr(path.size() - 13), "/fieldtext.so");
#endif
  // More than 14 characters means that something stands before the separator, so the path names a
  // directory and not just the file.
  EXPECT_GT(path.size(), 14u);
}

#if defined(_WIN32)
TEST(DebugOutput, OutputDebugStringAIsCapturedInOrder) {
  refhost::CaptureDebugOutput();
  refhost::CaptureDebugOutput();  // a second start adds no second handler
  // Drops whatever was captured before, so that the comparison below sees only this test's three
  // messages.
  refhost::TakeDebugOutput();
  OutputDebugStringA("first\n");
  OutputDebugStringA("");
  OutputDebugStringA("second");
  // The list must match exactly: a second handler would record messages twice, and the empty
  // message has to keep its place.
  EXPECT_EQ(refhost::TakeDebugOutput(), (std::vector<std::string>{"first\n", "", "second"}));
  // Taking the output also empties it, so a second call finds nothing.
  EXPECT_TRUE(refhost::TakeDebugOutput().empty());
}
#endif

}  // namespace

// The reference host's calls by declaration, of a small plug-in of the
// test's own whose routines show what arrives, so that a fault shows in the
// host and not in a plug-in.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "refhost/refhost.h"
#include "testsupport/suites.h"

namespace {

using namespace std::string_literals;
using refhost::Arg;
using refhost::HostString;
using refhost::Placement;
using refhost::Type;
using support::EntryPoint;
using support::Int;
using support::Str;

using RegisterVersion = void(REFHOST_CALL*)(int32_t);
using RegisterMethod = int32_t(REFHOST_CALL*)(const refhost::MethodRecord*);
using BuildString = HostString(REFHOST_CALL*)(const void*, int32_t);

// Each argument has its own weight, so swapping two unequal ones changes the sum. With 1 and 10 as
// a and b they add 1 + 20 = 21; swapped they would add 10 + 2 = 12.
int32_t REFHOST_CALL Weigh(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h) {
  return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h;
}
int32_t REFHOST_CALL Negate(int32_t a) { return -a; }
// A null handle gives -1, which no real length can be, so a null argument is told apart from an
// empty string, which gives 0.
int32_t REFHOST_CALL LengthOf(HostString s) { return s ? s->length : -1; }
// The builder is looked up at the time of the call, so the new string comes from the host that is
// answering then. The size is passed along with the bytes, so zero bytes inside the text survive.
HostString REFHOST_CALL Join(HostString a, int32_t n, HostString b) {
  std::string out = refhost::Host::Bytes(a) + std::to_string(n) + refhost::Host::Bytes(b);
  return EntryPoint<BuildString>("REALBuildString")(out.data(), static_cast<int32_t>(out.size()));
}
HostString REFHOST_CALL Nothing(HostString) { return nullptr; }
// Hands back the argument's own handle instead of a new string, which the host must report as a
// fault of the plug-in.
HostString REFHOST_CALL Same(HostString a) { return a; }
HostString REFHOST_CALL Scribble(HostString a) {
  // The text starts at buffer[1], so this changes its first character: "x" becomes "!". An empty
  // argument is left alone, since buffer[1] is then its terminating zero. The result is a proper
  // new string, so that the changed argument is the one fault left to report.
  if (a && a->length > 0) a->buffer[1] = '!';
  return EntryPoint<BuildString>("REALBuildString")("", 0);
}
// Writes over the zero byte after its argument's text.
HostString REFHOST_CALL Unterminate(HostString a) {
  // The text fills buffer[1] to buffer[length], so for "xy", of length 2, the byte written is
  // buffer[3].
  if (a) a->buffer[a->length + 1] = 'x';
  return EntryPoint<BuildString>("REALBuildString")("", 0);
}
// Keeps the low byte of the word: 0x102030 gives 0x30.
int32_t REFHOST_CALL Colour(int32_t c) { return c & 0xFF; }
int32_t REFHOST_CALL SoundWord(int32_t w) { return w; }

// The order matters: the tests look for Negate at index 1 and Join at index 3, and take the
// unreadable declaration as the last entry. Some routines do not match their declaration, such as
// Weigh under "Nine", which declares one argument more than Weigh takes; this is harmless only as
// long as the host refuses those calls before running the routine.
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
    {reinterpret_cast<const void*>(&Unterminate), 0, "Unterminate(a As String) As String"},
    {reinterpret_cast<const void*>(&Colour), 0, "Blue(c As Color) As Integer"},
    {reinterpret_cast<const void*>(&SoundWord), 0, "SoundWord(s As Sound) As Integer"},
    {reinterpret_cast<const void*>(&SoundWord), 0, "Odd(s As Sound) As Boolean"},
    {reinterpret_cast<const void*>(&Weigh), 0,
     "Nine(a As Integer, b As Integer, c As Integer, d As Integer, e As Integer, f As Integer, g As Integer, "
     "h As Integer, i As Integer) As Integer"},
    {nullptr, 0, "NoRoutine() As Integer"},
    {reinterpret_cast<const void*>(&SoundWord), 0, "Unreadable(s As"},
};

// Does what a plug-in does when it is loaded: it asks the resolver for the host's functions by
// name, gives its version and then registers its methods in table order.
void REFHOST_CALL TestPluginMain(void*(REFHOST_CALL* resolve)(const char*)) {
  reinterpret_cast<RegisterVersion>(resolve("RegisterPluginVersion"))(7);
  auto registerMethod = reinterpret_cast<RegisterMethod>(resolve("PluginRegisterMethod"));
  // The loop variable must be a reference. A copy would give the host the address of a stack
  // record, which it reports as a fault.
  for (const refhost::MethodRecord& m : kMethods) registerMethod(&m);
}

class Calls : public testing::Test {
 protected:
  // The fixture, and host_ with it, is built before SetUp runs, so the names resolve to this
  // test's own host. Each test therefore starts with a fresh host that holds the whole table.
  void SetUp() override { TestPluginMain(&refhost::Host::Resolve); }

  refhost::Expected<refhost::Result> Call(const char* name, const std::vector<Arg>& args) {
    return support::TryCall(host_, name, args);
  }

  refhost::Host host_;
};

TEST_F(Calls, RegistrationsAreKeptInOrderAndFoundByNameInAnyCase) {
  EXPECT_EQ(host_.version(), 7);
  // Entries that cannot be called, such as the one without a routine and the one with an
  // unreadable declaration, are counted too. The check is fatal because the loop below indexes
  // both lists by the same number.
  ASSERT_EQ(host_.registrations().size(), std::size(kMethods));
  for (size_t i = 0; i < std::size(kMethods); ++i) {
    EXPECT_EQ(host_.registrations()[i].declarationText, kMethods[i].declaration);
    EXPECT_EQ(host_.registrations()[i].record.routine, kMethods[i].routine);
  }
  EXPECT_EQ(host_.Find("negate"), &host_.registrations()[1]);
  EXPECT_EQ(host_.Find("JOIN"), &host_.registrations()[3]);
  EXPECT_EQ(host_.Find("Unreadable"), nullptr);  // its declaration could not be read
  EXPECT_EQ(host_.Find("Nego"), nullptr);
}

TEST_F(Calls, ArgumentsArriveInDeclaredOrderAsSigned32BitWords) {
  std::vector<Arg> eight;
  for (int32_t v : {1, 10, 100, 1000, -1, -10, -100, -1000}) eight.push_back(Int(v));
  refhost::Expected<refhost::Result> r = Call("Weigh", eight);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->type, Type::Integer);
  // The positive half adds up to 4321 and the negative half to -8765, so the result is -4444. It
  // also shows that signs survive on both sides.
  EXPECT_EQ(r->integer, 1 + 20 + 300 + 4000 - 5 - 60 - 700 - 8000);

  // INT32_MIN itself is left out because its negation does not fit in 32 bits and would overflow,
  // both in Negate and in the expected value.
  for (int32_t v : {0, 1, -1, INT32_MAX, INT32_MIN + 1}) {
    r = Call("Negate", {Int(v)});
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->integer, -v) << v;
  }
  r = Call("Blue", {support::Color(0x102030)});
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->integer, 0x30);
  r = Call("SoundWord", {support::Word(-7)});
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->integer, -7);
}

TEST_F(Calls, StringsGoAsHandlesAndComeBackAsNewStrings) {
  // The result must be the same wherever the host places its strings. The s suffix keeps the zero
  // byte in "a\0b"; a plain literal would end at "a".
  for (Placement p : {Placement::Heap, Placement::GuardAfter, Placement::GuardBefore}) {
    host_.placement = p;
    refhost::Expected<refhost::Result> r = Call("Join", {Str("a\0b"s), Int(-42), Str("")});
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->type, Type::String);
    EXPECT_FALSE(r->null);
    EXPECT_EQ(r->text, "a\0b-42"s);
  }
  // The null flag must win over the text: LengthOf has to see a null handle and give -1, not 7,
  // the length of "ignored".
  Arg null = Str("ignored");
  null.null = true;
  refhost::Expected<refhost::Result> r = Call("LengthOf", {null});
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->integer, -1);

  r = Call("Nothing", {Str("x")});
  ASSERT_TRUE(r) << r.error().message;
  // A null result is a successful call and not a fault. It is marked by the flag, as its text is
  // empty just like that of an empty string.
  EXPECT_TRUE(r->null);
  EXPECT_EQ(r->text, "");
}

// Each fault says what went wrong and whose it is: the caller's, in a call
// the host refuses to make, or the plug-in's.
TEST_F(Calls, FaultsOfTheCallerOrThePluginAreReported) {
  const refhost::Error::Kind Refused = refhost::Error::Refused, Plugin = refhost::Error::PluginFault;
  // The error text is looked for anywhere in the message, so the wording around it may change.
  // "Nine" gets all nine arguments, so that the count agrees with its declaration and the limit of
  // eight is what stops the call.
  const struct {
    const char* method;
    std::vector<Arg> args;
    refhost::Error::Kind kind;
    const char* error;
  } cases[] = {
      {"Negate", {}, Refused, "Negate takes 1 argument, got 0"},
      {"Negate", {Int(1), Int(2)}, Refused, "Negate takes 1 argument, got 2"},
      {"Weigh", {Int(1)}, Refused, "Weigh takes 8 arguments, got 1"},
      {"Negate", {Str("1")}, Refused, "argument 1 must be Integer, not String"},
      {"LengthOf", {Int(1)}, Refused, "argument 1 must be String, not Integer"},
      {"Blue", {Int(1)}, Refused, "argument 1 must be Color, not Integer"},
      {"SoundWord", {Int(1)}, Refused, "argument 1 must be Sound"},
      {"Odd", {support::Word(1)}, Refused, "cannot take a result of this type"},
      {"Nine", std::vector<Arg>(9, Int(1)), Refused, "at most 8 arguments"},
      {"NoRoutine", {}, Plugin, "has no routine"},
      {"Same", {Str("x")}, Plugin, "returned a handle that is no new string"},
      {"Scribble", {Str("x")}, Plugin, "changed its argument 1"},
      {"Unterminate", {Str("xy")}, Plugin, "changed its argument 1"},
  };
  for (const auto& c : cases) {
    refhost::Expected<refhost::Result> r = Call(c.method, c.args);
    // This check is fatal because a call that succeeded has no error for the next lines to read.
    ASSERT_FALSE(r) << c.method;
    EXPECT_EQ(r.error().kind, c.kind) << c.method;
    EXPECT_NE(r.error().message.find(c.error), std::string::npos) << c.method << ": " << r.error().message;
  }
  // Find does not return a method whose declaration could not be read, so the entry is taken by
  // its position, last in the table, and given to the host directly.
  refhost::Registration unreadable = host_.registrations().back();
  refhost::Expected<refhost::Result> r = host_.Call(unreadable, {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, Refused);
  EXPECT_NE(r.error().message.find("could not be read"), std::string::npos) << r.error().message;
}

// A host keeps the record's address: a record that the plug-in copied to its
// stack, or a declaration on the heap, is a fault of the plug-in.
TEST_F(Calls, RecordsAndDeclarationsOutsideTheModuleImageAreReported) {
  auto registerMethod = EntryPoint<RegisterMethod>("PluginRegisterMethod");
  {
    // The record goes out of scope before it is called by name below, yet its registration must
    // still be found there and reported.
    refhost::MethodRecord copy = {reinterpret_cast<const void*>(&Negate), 0, "Copied(a As Integer) As Integer"};
    registerMethod(&copy);
  }
  // The text has 31 characters, too long for the buffer that common string classes keep inside the
  // object, so it lies on the heap. It must stay alive until the calls below are done.
  const std::string declaration = "Heaped(a As Integer) As Integer";
  // The record is static, so it lies inside the module image and the address of its declaration is
  // the one thing wrong with it.
  static refhost::MethodRecord heaped = {reinterpret_cast<const void*>(&Negate), 0, nullptr};
  heaped.declaration = declaration.c_str();
  registerMethod(&heaped);
  for (const char* name : {"Copied", "Heaped"}) {
    refhost::Expected<refhost::Result> r = Call(name, {Int(1)});
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error().kind, refhost::Error::PluginFault) << name;
    EXPECT_NE(r.error().message.find("outside the plug-in's module image"), std::string::npos) << r.error().message;
  }
  // Bad registrations must not spoil the others: a method from the table can still be called.
  ASSERT_TRUE(Call("Negate", {Int(1)}));
}

}  // namespace

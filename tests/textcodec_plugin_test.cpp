// textcodec through the host boundary, in-process: the reference host hands
// its resolver to REALPluginMain and calls the registered routines with host
// string records, placed right against unreadable memory.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/plugin.h"
#include "refhost/refhost.h"
#include "testsupport/declarations.h"
#include "testsupport/suites.h"
#include "textcodec/guard.h"
#include "textcodec/kernels.h"
#include "textcodec/methods.h"

namespace {

using namespace std::string_literals;
using refhost::Arg;
using refhost::Placement;
using refhost::Type;

// What fn wrote to the debugger output (natively, where there is no
// debugger output, the plug-in writes to stderr).
std::string DebugOutputOf(const std::function<void()>& fn) {
#if defined(_WIN32)
  refhost::CaptureDebugOutput();
  refhost::TakeDebugOutput();
  fn();
  std::string all;
  for (const std::string& message : refhost::TakeDebugOutput()) all += message;
  return all;
#else
  testing::internal::CaptureStderr();
  fn();
  return testing::internal::GetCapturedStderr();
#endif
}

class TextcodecPlugin : public testing::Test {
 protected:
  void SetUp() override {
    startOutput_ = DebugOutputOf([&] { plugin_.Start(); });
  }

  const refhost::Registration& Method(const char* name) {
    const refhost::Registration* method = plugin_.host.Find(name);
    EXPECT_NE(method, nullptr) << name;
    static const refhost::Registration none{};
    return method ? *method : none;
  }

  // The text a String method returns for one argument.
  std::string Call(const char* name, const Arg& arg) { return plugin_.Call(name, {arg}).text; }
  std::string Call(const char* name, const std::string& text) { return Call(name, support::Str(text)); }

  support::Plugin plugin_{false};  // started by SetUp
  std::string startOutput_;
};

TEST_F(TextcodecPlugin, ReportsVersion5AndRegistersTheFourMethodsInOrder) {
  support::ExpectRegistrations(plugin_.host, support::kTextcodecDeclarations);
  const std::vector<refhost::Registration>& registered = plugin_.host.registrations();
  ASSERT_EQ(registered.size(), support::kTextcodecMethods);
  // The host gets the address of the table row itself, which lives on.
  for (size_t i = 0; i < registered.size(); ++i)
    EXPECT_EQ(registered[i].record.routine, textcodec::MethodTable[i].routine) << registered[i].declarationText;
}

TEST_F(TextcodecPlugin, StartsSilentlyWithItsStaticObjectInPlace) {
  // The start-up constructed PluginGlobals before REALPluginMain ran, here as
  // in a loaded DLL; a further start writes nothing either.
  EXPECT_EQ(textcodec::GlobalsSentinel, textcodec::kGlobalsSentinel);
  EXPECT_EQ(startOutput_, "");
  EXPECT_EQ(DebugOutputOf([] { REALPluginMain(&refhost::Host::Resolve); }), "");
}

TEST_F(TextcodecPlugin, ALaterCheckWritesAndConstructsNothingEvenWithTheSentinelGone) {
  textcodec::GlobalsSentinel = 0;
  EXPECT_EQ(DebugOutputOf(textcodec::CheckGlobals), "");
  EXPECT_EQ(textcodec::GlobalsSentinel, 0u);  // the constructor would have set it
  textcodec::GlobalsSentinel = textcodec::kGlobalsSentinel;
}

struct Case {
  const char* method;
  std::string argument;
  std::string result;
};

const Case kCases[] = {
    {"vep_Base64Encode", "", ""},
    {"vep_Base64Encode", "f", "Zg=="},
    {"vep_Base64Encode", "fo", "Zm8="},
    {"vep_Base64Encode", "foobar", "Zm9vYmFy"},
    {"vep_Base64Encode", "a\0b"s, "YQBi"},
    {"vep_Base64Encode", "\0"s, "AA=="},
    {"vep_Base64Encode", "\xff\xfe\x80", "//6A"},
    {"vep_Base64Decode", "", ""},
    {"vep_Base64Decode", "Zm9vYmFy", "foobar"},
    {"vep_Base64Decode", "YQBi", "a\0b"s},
    {"vep_Base64Decode", "//6A", "\xff\xfe\x80"},
    {"vep_Base64Decode", "Zg==Zm8=", "ffo"},
    {"vep_Base64Decode", "QQ=x", "A"},
    {"vep_Base64Decode", "-_\x80\xff", "\0\0\0"s},
    {"vep_Base64Decode", "Zm9v\r\nYmFy", "foo\x00\x06\x26\x17\x20"s},
    // Cut short at the end of the text: nothing after it is read.
    {"vep_Base64Decode", "Zm9vYmE", "fooba\0"s},
    {"vep_Base64Decode", "Zm9vYg", "foob\0"s},
    {"vep_Base64Decode", "Q", "@"},
    {"vep_Base64Decode", "QQ=", "A"},
    {"vep_RemoveCRLF", "", ""},
    {"vep_RemoveCRLF", "\r\n", ""},
    {"vep_RemoveCRLF", "one\r\ntwo\r\n", "onetwo"},
    {"vep_RemoveCRLF", "no pairs", "no pairs"},
    {"vep_RemoveCRLF", "\r", "\r"},
    {"vep_RemoveCRLF", "x\r", "x\r"},
    {"vep_RemoveCRLF", "\n\r", "\n\r"},
    {"vep_RemoveCRLF", "\r\r\n\n", "\r\n"},
    {"vep_RemoveCRLF", "a\0\r\n\0\xff"s, "a\0\0\xff"s},
};

TEST_F(TextcodecPlugin, MethodsAnswerFromTheArgumentsBytesWhereverTheyLie) {
  for (Placement placement : {Placement::Heap, Placement::GuardAfter, Placement::GuardBefore}) {
    plugin_.host.placement = placement;
    for (const Case& c : kCases) {
      EXPECT_EQ(Call(c.method, c.argument), c.result)
          << c.method << "(" << testing::PrintToString(c.argument) << "), placement " << static_cast<int>(placement);
    }
  }
}

TEST_F(TextcodecPlugin, LongTextsRoundTripAndEncodeToOneLine) {
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += static_cast<char>(i * 131 + i / 256);
  for (Placement placement : {Placement::GuardAfter, Placement::GuardBefore}) {
    plugin_.host.placement = placement;
    std::string text = Call("vep_Base64Encode", bytes);
    ASSERT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(Call("vep_Base64Decode", text), bytes);
  }
}

// A short result is built on the stack, a longer one in a block of the
// heap: results of every length from just below 2 KiB to just above it.
TEST_F(TextcodecPlugin, ResultsAroundTwoKiBAreWhole) {
  auto scalar = [](size_t (*kernel)(const char*, size_t, char*), const std::string& in, size_t room) {
    std::string out(room, '\0');
    out.resize(kernel(in.data(), in.size(), out.data()));
    return out;
  };
  auto pattern = [](size_t n) {
    std::string bytes;
    for (size_t i = 0; i < n; ++i) bytes += i % 37 == 5 ? '\r' : i % 37 == 6 ? '\n' : static_cast<char>(i * 7 + 1);
    return bytes;
  };
  plugin_.host.placement = Placement::GuardAfter;
  for (size_t n = 1520; n < 1560; ++n) {  // encodings of 2028 to 2080 characters
    const std::string bytes = pattern(n);
    std::string text = Call("vep_Base64Encode", bytes);
    EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
    EXPECT_EQ(Call("vep_Base64Decode", text), bytes) << n << " bytes";
    EXPECT_EQ(Call("vep_Base64Decode", text + "QUJD"), bytes + "ABC") << n << " bytes";
  }
  for (size_t n = 2030; n < 2070; ++n) {
    const std::string text = pattern(n);
    EXPECT_EQ(Call("vep_RemoveCRLF", text), scalar(textcodec::RemoveCRLFScalar, text, n)) << n << " bytes";
  }
  // Texts without a CR-LF pair come back as they are, every byte of the
  // block that holds the result written: up to and past the stack's 2 KiB.
  for (size_t n : {2040u, 2047u, 2048u, 2049u, 2050u, 3000u, 4096u, 65537u}) {
    const std::string plain(n, 'a'), lone = std::string(n - 1, 'a') + "\r";
    EXPECT_EQ(Call("vep_RemoveCRLF", plain), plain) << n << " bytes";
    EXPECT_EQ(Call("vep_RemoveCRLF", lone), lone) << n << " bytes, the last a CR";
  }
  // Texts whose last group is cut short, of 2,043 to 2,059 bytes decoded:
  // the cut group's bytes count too.
  auto decode = [](const char* in, size_t n, char* out) {
    return textcodec::Base64DecodeScalar(in, n, reinterpret_cast<unsigned char*>(out));
  };
  for (size_t n = 2725; n < 2746; ++n) {
    const std::string text(n, 'Q');
    EXPECT_EQ(Call("vep_Base64Decode", text), scalar(decode, text, (n + 3) / 4 * 3)) << n << " characters";
  }
}

TEST_F(TextcodecPlugin, LineBrokenBase64DecodesAfterRemoveCRLF) {
  std::string bytes(500, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  std::string text = Call("vep_Base64Encode", bytes), broken;
  for (size_t i = 0; i < text.size(); i += 76) broken += text.substr(i, 76) + "\r\n";
  EXPECT_NE(Call("vep_Base64Decode", broken), bytes);
  EXPECT_EQ(Call("vep_Base64Decode", Call("vep_RemoveCRLF", broken)), bytes);
}

TEST_F(TextcodecPlugin, NullHandlesAndLengthsBelowOneReadAsEmpty) {
  for (const char* name : {"vep_Base64Encode", "vep_Base64Decode", "vep_RemoveCRLF"}) {
    EXPECT_EQ(Call(name, support::NullStr()), "") << name;

    // A record claiming a negative length; its bytes are never looked at.
    refhost::HostString bad = plugin_.host.MakeString("QUJD\r\n");
    bad->length = -4;
    using Routine = refhost::HostString(REFHOST_CALL*)(refhost::HostString);
    auto routine = reinterpret_cast<Routine>(const_cast<void*>(Method(name).record.routine));
    EXPECT_EQ(refhost::Host::Bytes(routine(bad)), "") << name;
  }
}

TEST_F(TextcodecPlugin, Sound2StringNeverReadsItsArgumentAndAnswersEmpty) {
  // The words are no string records: reading one would fault or show up as text.
  for (int32_t word : {0, 1, 0x10, -1}) {
    refhost::Expected<refhost::Result> result =
        support::TryCall(plugin_.host, "vep_Sound2String", {support::Word(word)});
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->text, "");
  }
}

}  // namespace

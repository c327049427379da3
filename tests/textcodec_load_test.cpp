// textcodec.dll loaded as a host loads it, in both ways the reference host
// can: normally, and mapped without its start-up. A DLL's start-up runs once
// per process, so every test here runs in a process of its own (one ctest
// entry each, selected with --gtest_filter).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "refhost/refhost.h"
#include "testsupport/declarations.h"
#include "testsupport/suites.h"

namespace {

using refhost::Arg;
using refhost::LoadMode;
using refhost::Type;
using namespace std::string_literals;

const char kGlobalsMessage[] = "[Wexel] Error: Globals did not get instantiated as expected.\n";

// One sequence of what the plug-in does: its debugger output and, between
// the messages, each registration as "register <declaration>".
std::vector<std::string> events;

void TakeOutput() {
  for (std::string& message : refhost::TakeDebugOutput()) events.push_back(std::move(message));
}

std::vector<std::string> TakeEvents() {
  TakeOutput();
  return std::move(events);
}

// Stands between the plug-in and the reference host's PluginRegisterMethod,
// so that a registration takes its place among the debugger messages.
int32_t REFHOST_CALL RecordRegistration(const refhost::MethodRecord* record) {
  TakeOutput();
  events.push_back("register "s + record->declaration);
  using Register = int32_t(REFHOST_CALL*)(const refhost::MethodRecord*);
  return reinterpret_cast<Register>(refhost::Host::Resolve("PluginRegisterMethod"))(record);
}

void* REFHOST_CALL RecordingResolve(const char* name) {
  if (std::string_view(name) == "PluginRegisterMethod") return reinterpret_cast<void*>(&RecordRegistration);
  return refhost::Host::Resolve(name);
}

std::vector<std::string> Registrations() {
  std::vector<std::string> expected;
  for (const char* declaration : support::kTextcodecDeclarations) expected.push_back("register "s + declaration);
  return expected;
}

std::vector<std::string> Then(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

class Load : public testing::Test {
 protected:
  void SetUp() override {
    refhost::CaptureDebugOutput();
    refhost::TakeDebugOutput();
  }

  std::unique_ptr<refhost::Module> LoadModule(const char* name, LoadMode mode) {
    auto module = refhost::Module::Load(refhost::PluginPath(name), mode);
    EXPECT_TRUE(module) << name << ": " << module.error().message;
    return module ? std::move(*module) : nullptr;
  }

  void Start(refhost::Module& module) { module.entry()(&RecordingResolve); }

  // Every method answers as it should once registered.
  void ExpectMethodsWork() {
    ASSERT_EQ(host_.registrations().size(), support::kTextcodecMethods);
    auto text = [&](const char* name, const Arg& arg) { return support::Call(host_, name, {arg}).text; };
    EXPECT_EQ(text("vep_Base64Encode", support::Str("foobar")), "Zm9vYmFy");
    EXPECT_EQ(text("vep_Base64Decode", support::Str("Zm9vYg==")), "foob");
    EXPECT_EQ(text("vep_RemoveCRLF", support::Str("a\r\nb\r\n")), "ab");
    EXPECT_EQ(text("vep_Sound2String", support::Word(0x10)), "");
  }

  refhost::Host host_;
};

TEST_F(Load, NormalLoadIsSilentAndRegistersInOrder) {
  auto module = LoadModule("textcodec", LoadMode::Normal);
  ASSERT_TRUE(module);
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{});
  Start(*module);
  EXPECT_EQ(host_.version(), 5);
  EXPECT_EQ(TakeEvents(), Registrations());
  ExpectMethodsWork();
  Start(*module);
  EXPECT_EQ(TakeEvents(), Registrations());  // a second start is silent too
}

TEST_F(Load, WithoutStartupWritesTheMessageOnceThenRegisters) {
  auto module = LoadModule("textcodec", LoadMode::NoStartup);
  ASSERT_TRUE(module);
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{});
  Start(*module);
  EXPECT_EQ(TakeEvents(), Then({kGlobalsMessage}, Registrations()));
  ExpectMethodsWork();
  Start(*module);
  EXPECT_EQ(TakeEvents(), Registrations());
}

// The marker build's hooks and entry notification handler write "init",
// "exit", "attach" and "detach" to the debugger output.
TEST_F(Load, NormalLoadRunsInitBeforeTheHandlerAndExitAfterItsDetach) {
  auto module = LoadModule("textcodec_markers", LoadMode::Normal);
  ASSERT_TRUE(module);
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"init\n", "attach\n"}));
  Start(*module);
  EXPECT_EQ(TakeEvents(), Registrations());
  ExpectMethodsWork();
  module.reset();
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"detach\n", "exit\n"}));
}

TEST_F(Load, WithoutStartupRunsInitOnceBeforeTheFirstRegistration) {
  auto module = LoadModule("textcodec_markers", LoadMode::NoStartup);
  ASSERT_TRUE(module);
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{});
  Start(*module);
  EXPECT_EQ(TakeEvents(), Then({kGlobalsMessage, "init\n"}, Registrations()));
  ExpectMethodsWork();
  Start(*module);
  EXPECT_EQ(TakeEvents(), Registrations());
  // No start-up ran, so the runtime refuses the detach: no handler, no destructor.
  module.reset();
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{});
}

}  // namespace

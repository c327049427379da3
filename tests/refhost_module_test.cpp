// The reference host's loading of plug-in modules: why a load fails, and
// where a plug-in is found. binding_test loads the real modules.
#include <gtest/gtest.h>

#include <string>

#include "refhost/refhost.h"

namespace {

TEST(Modules, LoadFailuresSayWhy) {
  auto missing = refhost::Module::Load(refhost::PluginPath("no_such_plugin"), refhost::LoadMode::Normal);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, refhost::Error::Refused);
  EXPECT_NE(missing.error().message.find("cannot open"), std::string::npos) << missing.error().message;
#if !defined(_WIN32)
  auto noStartup = refhost::Module::Load(refhost::PluginPath("fieldtext"), refhost::LoadMode::NoStartup);
  ASSERT_FALSE(noStartup);
  EXPECT_NE(noStartup.error().message.find("Windows only"), std::string::npos) << noStartup.error().message;
#endif
}

TEST(Modules, PluginPathIsBesideTheProgram) {
  std::string path = refhost::PluginPath("fieldtext");
#if defined(_WIN32)
  EXPECT_EQ(path.substr(path.size() - 14), "\\fieldtext.dll");
#else
  EXPECT_EQ(path.substr(path.size() - 13), "/fieldtext.so");
#endif
  EXPECT_GT(path.size(), 14u);
}

}  // namespace

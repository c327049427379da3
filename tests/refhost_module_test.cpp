// The reference host's loading of plug-in modules: why a load fails, and
// where a plug-in is found. binding_test loads the real modules.
#include <gtest/gtest.h>

#include <string>

#include "refhost/refhost.h"

namespace {

TEST(Modules, LoadFailuresSayWhy) {
  std::string error;
  EXPECT_FALSE(refhost::Module::Load(refhost::PluginPath("no_such_plugin"), refhost::LoadMode::Normal, &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
#if !defined(_WIN32)
  EXPECT_FALSE(refhost::Module::Load(refhost::PluginPath("fieldtext"), refhost::LoadMode::NoStartup, &error));
  EXPECT_NE(error.find("Windows only"), std::string::npos) << error;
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

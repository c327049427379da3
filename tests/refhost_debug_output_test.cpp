// The reference host's capture of debugger output (Windows): what a plug-in
// writes with OutputDebugStringA is kept, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refhost/refhost.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

#if defined(_WIN32)
TEST(DebugOutput, OutputDebugStringAIsCapturedInOrder) {
  refhost::CaptureDebugOutput();
  refhost::CaptureDebugOutput();  // a second start adds no second handler
  refhost::TakeDebugOutput();
  OutputDebugStringA("first\n");
  OutputDebugStringA("");
  OutputDebugStringA("second");
  EXPECT_EQ(refhost::TakeDebugOutput(), (std::vector<std::string>{"first\n", "", "second"}));
  EXPECT_TRUE(refhost::TakeDebugOutput().empty());
}
#endif

}  // namespace

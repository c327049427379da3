// The reference host's entry points for strings, reached as a plug-in
// reaches them: texts read from the host's records and strings built from
// the plug-in's bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "refhost/refhost.h"
#include "testsupport/suites.h"

namespace {

using namespace std::string_literals;
using refhost::HostString;
using support::EntryPoint;

using GetCString = const char*(REFHOST_CALL*)(HostString);
using BuildString = HostString(REFHOST_CALL*)(const void*, int32_t);

TEST(Entries, StringsFromAndToThePlugin) {
  refhost::Host host;
  auto getCString = EntryPoint<GetCString>("StringGetCString");
  auto buildString = EntryPoint<BuildString>("REALBuildString");

  // A null handle reads as an empty text, never as a null address.
  const char* empty = getCString(nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(*empty, '\0');
  HostString s = host.MakeString("abc");
  EXPECT_EQ(getCString(s), s->buffer + 1);

  // REALBuildString copies the bytes it is given, zero bytes included.
  char bytes[] = {'x', '\0', 'y'};
  HostString made = buildString(bytes, 3);
  bytes[0] = 'X';
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(refhost::Host::Bytes(made), "x\0y"s);
  EXPECT_EQ(made->buffer[4], '\0');
  HostString none = buildString(nullptr, 0);  // count 0 may come with a null address
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->length, 0);
  EXPECT_EQ(buildString(nullptr, 1), nullptr);
  EXPECT_EQ(buildString(bytes, -1), nullptr);
  EXPECT_EQ(buildString(bytes, INT32_MIN), nullptr);
  EXPECT_EQ(buildString(bytes, INT32_MAX), nullptr);  // too long for a record; the bytes are not read
}

}  // namespace

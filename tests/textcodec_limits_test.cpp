// textcodec at its limits: the size helpers at the edges of their range, host
// strings whose length is below 1 or whose encoding would not fit a signed
// 32-bit count, and one call of each method on 256 MiB (the Big suite, a
// ctest entry of its own labelled "big").
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "host/plugin.h"
#include "refhost/refhost.h"
#include "testsupport/suites.h"
#include "textcodec/codec.h"
#include "textcodec/methods.h"

#if defined(__unix__)
#include <sys/mman.h>
#endif

namespace {

using refhost::Arg;
using refhost::Type;
using support::Repeat;

constexpr size_t kSizeMax = std::numeric_limits<size_t>::max();
constexpr size_t kInt32Max = std::numeric_limits<int32_t>::max();
[[maybe_unused]] constexpr bool kWideSize = sizeof(size_t) == 8;

// vep_Base64Encode's result at the edge of what a host string can hold.
TEST(SizeHelpers, EncodedResultSizeAtTheEdgeOfASigned32BitCount) {
  const struct {
    size_t n, size;
  } cases[] = {
      {0, 0},
      {1, 4},
      {3, 4},
      {4, 8},
      {1610612733, 2147483644},  // the longest input whose encoding fits
      {1610612734, 0},           // 2^31 characters
      {1610612736, 0},
      {kInt32Max, 0},
      {size_t{1} << 31, 0},
      {kSizeMax / 4 * 3, 0},
      {kSizeMax - 2, 0},
      {kSizeMax, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(textcodec::EncodedResultSize(c.n), c.size) << "n = " << c.n;
}

TEST(SizeHelpers, Base64DecodedCapacityNeverOverflows) {
  const struct {
    size_t n, capacity;
  } cases[] = {
      {0, 0},
      {1, 3},
      {4, 3},
      {5, 6},
      {kInt32Max, 1610612736},  // fits a signed 32-bit count
      {size_t{1} << 31, 1610612736},
      {kSizeMax - 3, (kSizeMax - 3) / 4 * 3},  // a whole number of groups
      {kSizeMax, (kSizeMax / 4 + 1) * 3},      // (n + 3) / 4 would wrap around to 0
  };
  for (const auto& c : cases) EXPECT_EQ(textcodec::Base64DecodedCapacity(c.n), c.capacity) << "n = " << c.n;
}

class Textcodec : public testing::Test {
 protected:
  support::Plugin plugin_;
};

// The routine of the method `name` as the host calls it, from its row of the
// method table.
using StringRoutine = host::HostString(HOST_CALL*)(host::HostString);
StringRoutine RoutineOf(std::string_view name) {
  for (const host::MethodDefinition& row : textcodec::MethodTable)
    if (std::string_view(row.declaration).substr(0, name.size() + 1) == std::string(name) + "(")
      return reinterpret_cast<StringRoutine>(const_cast<void*>(row.routine));
  return nullptr;
}

const struct {
  const char* name;
  StringRoutine routine;
} kRoutines[] = {
    {"Base64Encode", RoutineOf("vep_Base64Encode")},
    {"Base64Decode", RoutineOf("vep_Base64Decode")},
    {"RemoveCRLF", RoutineOf("vep_RemoveCRLF")},
};

// A record whose length word is below 1 is an empty text; its bytes are not read.
TEST_F(Textcodec, LengthBelowOneReadsAsEmpty) {
  for (int32_t length : {0, -1, -3, std::numeric_limits<int32_t>::min()}) {
    for (const auto& r : kRoutines) {
      refhost::HostString text = plugin_.host.MakeString("TWFu\r\n", refhost::Placement::GuardAfter);
      text->length = length;
      host::HostString result = r.routine(reinterpret_cast<host::HostString>(text));
      EXPECT_EQ(host::HostStringLength(result), 0) << r.name << " with length " << length;
    }
  }
}

#if defined(__unix__)
// An argument whose encoding would be 2^31 characters or more gives the empty
// string without reading it or asking for the block. The argument is a
// read-only mapping of zero pages, so it costs no memory.
TEST_F(Textcodec, EncodingTooLongForA32BitCountGivesTheEmptyString) {
  if (!kWideSize) GTEST_SKIP() << "needs a 64-bit address space";
  const size_t n = 1610612734;
  void* mapping = mmap(nullptr, n + 1, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(mapping, MAP_FAILED);
  // The record's buffer word points one byte before the text, as the host's does.
  refhost::StringRecord record = {0, static_cast<char*>(mapping) - 1, 0, static_cast<int32_t>(n)};
  host::HostString result = RoutineOf("vep_Base64Encode")(reinterpret_cast<host::HostString>(&record));
  EXPECT_EQ(host::HostStringLength(result), 0);
  munmap(mapping, n + 1);
}
#endif

// The text a method returns for one String argument, from a host of its own,
// so that the strings the call makes are freed after it.
std::string BigCall(const char* name, std::string text) {
  std::vector<Arg> args;
  args.push_back(support::Str(std::move(text)));  // moved, not copied: the text is 256 MiB
  return std::move(support::Plugin().Call(name, args).text);
}

// One call of each method on 256 MiB.
TEST(Big, EachMethodOn256MiB) {
  constexpr size_t kSize = size_t{256} << 20;
  {
    // 2^28 bytes: 89478485 whole groups and one byte over.
    std::string encoded = BigCall("vep_Base64Encode", Repeat("Man", kSize / 3) + "M");
    EXPECT_EQ(encoded.size(), 357913944u);
    EXPECT_TRUE(encoded == Repeat("TWFu", encoded.size() / 4 - 1) + "TQ==");
  }
  {
    std::string decoded = BigCall("vep_Base64Decode", Repeat("TWFu", kSize / 4));
    EXPECT_EQ(decoded.size(), kSize / 4 * 3);
    EXPECT_TRUE(decoded == Repeat("Man", kSize / 4));
  }
  {
    std::string kept = BigCall("vep_RemoveCRLF", Repeat("ab\r\n", kSize / 4));
    EXPECT_EQ(kept.size(), kSize / 2);
    EXPECT_TRUE(kept == Repeat("ab", kSize / 4));
  }
}

}  // namespace

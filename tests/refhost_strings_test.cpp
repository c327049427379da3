// The reference host's string records: the layout of their words, and texts
// placed on the heap or right against a guard page.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "refhost/refhost.h"
#include "testsupport/suites.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>

#include <cerrno>
#endif

namespace {

using namespace std::string_literals;
using refhost::HostString;
using refhost::Placement;

// Whether one byte at `p` can be read, found without touching it.
bool Readable(const void* p) {
#if defined(_WIN32)
  MEMORY_BASIC_INFORMATION info;
  // The state is tested first because the protection flags mean something only for committed
  // pages.
  if (!VirtualQuery(p, &info, sizeof info) || info.State != MEM_COMMIT) return false;
  // A guard page counts as unreadable, since the first access to it raises an exception.
  return !(info.Protect & (PAGE_NOACCESS | PAGE_GUARD));
#else
  // The kernel reads the byte for write(2) and says EFAULT where it cannot.
  int fds[2];
  if (pipe(fds) != 0) return false;
  // One byte fits into an empty pipe, so the write cannot block.
  bool ok = write(fds[1], p, 1) == 1;
  // Saved at once, because the calls to close may overwrite errno.
  int saved = errno;
  close(fds[0]);
  close(fds[1]);
  if (!ok) {
    // Another error would mean that the probe itself failed, which says nothing about the address.
    EXPECT_EQ(saved, EFAULT);
  }
  return ok;
#endif
}

bool PageAligned(const void* p) { return reinterpret_cast<uintptr_t>(p) % 4096 == 0; }

TEST(Records, LayoutOfTheHostsWords) {
  // Offsets are counted in pointer-sized words, so the same checks hold for 32-bit and 64-bit
  // builds: length lies at byte 12 in one and at byte 24 in the other.
  const size_t word = sizeof(uintptr_t);
  EXPECT_EQ(offsetof(refhost::StringRecord, buffer), 1 * word);
  EXPECT_EQ(offsetof(refhost::StringRecord, length), 3 * word);
  EXPECT_EQ(offsetof(refhost::MethodRecord, routine), 0u);
  EXPECT_EQ(offsetof(refhost::MethodRecord, reserved), 1 * word);
  EXPECT_EQ(offsetof(refhost::MethodRecord, declaration), 2 * word);
#if defined(__i386__)
  EXPECT_EQ(sizeof(refhost::StringRecord), 16u);
  EXPECT_EQ(sizeof(refhost::MethodRecord), 12u);
#endif
}

class Placements : public testing::TestWithParam<Placement> {};

TEST_P(Placements, TextAtTheBuffersSecondByteFollowedByAZero) {
  refhost::Host host;
  // The sizes lie around a page of 4096 bytes. With its zero byte, a text of 4095 fills a page
  // exactly, one of 4094 leaves a byte free and one of 4096 runs one byte into a second page.
  for (const std::string& text : {""s, "a"s, "abc\0def"s, std::string(4094, 'x'), std::string(4095, '\xFF'),
                                  std::string(4096, 'y'), std::string(10000, 'z')}) {
    HostString s = host.MakeString(text, GetParam());
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->length, static_cast<int32_t>(text.size()));
    EXPECT_EQ(std::memcmp(s->buffer + 1, text.data(), text.size()), 0) << text.size();
    EXPECT_EQ(s->buffer[text.size() + 1], '\0') << text.size();
    EXPECT_EQ(refhost::Host::Bytes(s), text);
    const char* end = s->buffer + 1 + text.size() + 1;  // just past the zero byte
    switch (GetParam()) {
      case Placement::Heap: break;
      case Placement::GuardAfter:
        // The zero byte is the last one before the guard page, so reading one byte further faults.
        // For "a", end is buffer + 3.
        EXPECT_TRUE(PageAligned(end)) << text.size();
        EXPECT_TRUE(Readable(end - 1));
        EXPECT_FALSE(Readable(end)) << text.size();
        break;
      case Placement::GuardBefore:
        EXPECT_TRUE(PageAligned(s->buffer + 1)) << text.size();
        EXPECT_TRUE(Readable(s->buffer + 1));
        // Here the text begins on the page boundary, so buffer[0] falls on the guard page. It may
        // be probed by address but not read.
        EXPECT_FALSE(Readable(s->buffer)) << "the buffer's first byte is readable";
        break;
    }
  }
}

TEST_P(Placements, FilledStringsAsIfMadeOfTheirText) {
  refhost::Host host;
  // Again sizes on both sides of a full page: 4095 bytes and the zero byte fill one, 4096 need a
  // second.
  for (size_t n : {0, 1, 4095, 4096, 10000}) {
    refhost::Expected<HostString> s = host.TryMakeFilledString(n, '\xA5', GetParam());
    ASSERT_TRUE(s) << s.error().message;
    ASSERT_EQ((*s)->length, static_cast<int32_t>(n));
    EXPECT_EQ(refhost::Host::Bytes(*s), std::string(n, '\xA5'));
    EXPECT_EQ((*s)->buffer[n + 1], '\0') << n;
  }
}

// Runs each test of the suite once for each of the three placements, which GetParam returns inside
// the test.
INSTANTIATE_TEST_SUITE_P(All, Placements,
                         testing::Values(Placement::Heap, Placement::GuardAfter, Placement::GuardBefore),
                         support::PlacementName);

}  // namespace

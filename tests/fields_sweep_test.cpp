// Exhaustive sweeps of the field scanner, at every kernel level the machine
// runs, against the plain references of the support library. Every text lies
// in a heap block of exactly its size, with no terminating zero, so that the
// sanitizers (natively) and valgrind see any read past its end or before its
// start.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fieldtext/chars.h"
#include "fieldtext/fields.h"
#include "fieldtext/kernels.h"
#include "simd/cpu.h"
#include "testsupport/bytes.h"
#include "testsupport/reference.h"
#include "testsupport/suites.h"

namespace {

using support::Exact;
using support::Show;

std::vector<unsigned char> LeadBytes() {
  std::vector<unsigned char> leads;
  for (int b = 0x81; b <= 0x9F; ++b) leads.push_back(static_cast<unsigned char>(b));
  for (int b = 0xE0; b <= 0xFC; ++b) leads.push_back(static_cast<unsigned char>(b));
  return leads;
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// Each sweep runs once per kernel level.
class ScannerSweep : public support::AtLevel<fieldtext::UseLevel> {};
INSTANTIATE_TEST_SUITE_P(Fieldtext, ScannerSweep, support::LevelsOf(support::FieldKernels()), support::LevelParamName);

// The first difference between the scanner, with the kernels in use, and
// the reference for this text and separator (neither empty, neither holding
// a zero byte), over every field number up to one past the last field, the
// offsets -1, 0, and `from` to one past the end, and the first field of the
// text read from offset 0 and from `from` - 1 to the end as a text of its
// own; empty when they agree throughout.
std::string ScannerDifference(const std::string& source, const std::string& separator, int32_t from = 1) {
  Exact text(source), sep(separator);
  const char *s = source.c_str(), *p = separator.c_str();
  auto where = [&] { return "text " + Show(source) + " separator " + Show(separator) + ": "; };

  const int32_t count = reference::CountFields(s, p);
  size_t gotCount = fieldtext::CountFields(text.view(), sep.view());
  if (gotCount != static_cast<size_t>(count))
    return where() + "CountFields " + std::to_string(gotCount) + ", expected " + std::to_string(count);

  for (int32_t n = 1; n <= count + 1; ++n) {
    size_t start = fieldtext::FieldStart(text.view(), sep.view(), static_cast<size_t>(n));
    std::string_view field = fieldtext::Field(text.view(), sep.view(), static_cast<size_t>(n));
    int32_t top = reference::NthFieldtop(s, p, n);
    if (start + 1 != static_cast<size_t>(top) || field != reference::NthField(s, p, n))
      return where() + "field " + std::to_string(n) + " at " + std::to_string(start) + ": " + Show(field) +
             ", expected at " + std::to_string(top - 1) + ": " + Show(reference::NthField(s, p, n));
  }

  const int32_t length = static_cast<int32_t>(source.size());
  for (int32_t point = -1; point <= length + 1; point = point == 0 ? from : point + 1) {
    fieldtext::FieldAt at = fieldtext::FieldAtOffset(text.view(), sep.view(), point);
    reference::At want = reference::FieldAt(s, p, point);
    if (at.start != want.start || at.number != static_cast<size_t>(want.number))
      return where() + "FieldAtOffset(" + std::to_string(point) + ") start " + std::to_string(at.start) + " number " +
             std::to_string(at.number) + ", expected start " + std::to_string(want.start) + " number " +
             std::to_string(want.number);
  }

  for (size_t offset = 0; offset <= source.size(); offset = offset == 0 && from > 1 ? from - 1 : offset + 1) {
    const fieldtext::LeadingField field = fieldtext::FirstField(text.view().substr(offset), sep.view());
    const reference::FromPosition want =
        reference::FieldFromPosition(s, source.size(), p, static_cast<int32_t>(offset + 1));
    const size_t size = want.field.size(), next = want.next ? static_cast<size_t>(want.next) - 1 - offset : 0;
    if (field.size != size || field.next != next)
      return where() + "FirstField from offset " + std::to_string(offset) + ": " + std::to_string(field.size) +
             " bytes, next " + std::to_string(field.next) + ", expected " + std::to_string(size) + " bytes, next " +
             std::to_string(next);
  }
  return "";
}

// Each lead byte followed by every byte value, alone and at the end of a
// text, against separators that the pair could hide or complete: the second
// byte alone, the second byte with the comma after it, the lead byte alone,
// and the pair, one test each, so that they run side by side. Where the
// vector kernels serve the separator, also followed by more text across
// their 32-byte blocks; there the offsets checked are the ends and those
// near the pair. And the pair at the end of the first, second and third
// block of a longer text, where the character it starts runs from one block
// into the next of a pair of blocks, from the AVX2 kernel's two-block loop
// into its one-block tail, and from one tail block into the next; there the
// offsets checked are those near the last pair.
void SweepLeadBytesFollowedByEveryByteValue(simd::Level level, std::string (*separator)(unsigned char lead, int b)) {
  const std::string filler(31, 'a'), between(30, 'a');
  const bool vector = level != simd::Level::Scalar;
  for (unsigned char lead : LeadBytes()) {
    for (int b = 1; b <= 255; ++b) {
      const std::string pair = Bytes({lead, b}), sep = separator(lead, b);
      ASSERT_EQ(ScannerDifference(pair, sep), "");
      ASSERT_EQ(ScannerDifference("x," + pair, sep), "");
      if (vector) {
        ASSERT_EQ(ScannerDifference(filler + pair + ",c", sep, 29), "");
        ASSERT_EQ(ScannerDifference(filler + pair + between + pair + between + pair + ",c", sep, 93), "");
      }
    }
  }
}

TEST_P(ScannerSweep, EveryLeadByteFollowedByEveryByteValueAgainstTheSecondByte) {
  SweepLeadBytesFollowedByEveryByteValue(GetParam(), [](unsigned char, int b) { return Bytes({b}); });
}

TEST_P(ScannerSweep, EveryLeadByteFollowedByEveryByteValueAgainstTheSecondByteAndAComma) {
  SweepLeadBytesFollowedByEveryByteValue(GetParam(), [](unsigned char, int b) { return Bytes({b, ','}); });
}

TEST_P(ScannerSweep, EveryLeadByteFollowedByEveryByteValueAgainstTheLeadByte) {
  SweepLeadBytesFollowedByEveryByteValue(GetParam(), [](unsigned char lead, int) { return Bytes({lead}); });
}

TEST_P(ScannerSweep, EveryLeadByteFollowedByEveryByteValueAgainstThePair) {
  SweepLeadBytesFollowedByEveryByteValue(GetParam(), [](unsigned char lead, int b) { return Bytes({lead, b}); });
}

// Every byte value as a text's last byte, after a plain byte, after a comma
// and alone; a lead byte there has nothing after it and counts as a single byte.
// Also as the last byte of the first, second and third block, where the
// kernels end their loops; there the offsets checked are those near the end.
TEST_P(ScannerSweep, EveryByteValueAsTheLastByte) {
  for (int v = 1; v <= 255; ++v) {
    std::string last = Bytes({v});
    // clang-format off
    const std::string texts[] = {last, "a" + last, "a," + last, "a,b," + last, std::string(31, 'a') + last,
                                 std::string(63, 'a') + last, "a," + std::string(93, 'a') + last};
    // clang-format on
    const std::string separators[] = {",", last, "," + last, Bytes({'a', v})};
    for (const std::string& text : texts)
      for (const std::string& sep : separators)
        ASSERT_EQ(ScannerDifference(text, sep, text.size() > 32 ? static_cast<int32_t>(text.size()) - 3 : 1), "");
  }
}

// Double-byte separators, with a trailing run of lead-range bytes that is
// even, after whose matches the count goes on, and odd, after whose matches
// the kernels count afresh: first every short text over a lead byte, a byte
// that is both a trail byte and plain, and a plain byte; then texts dense in
// lead bytes of up to a few blocks past the widest kernel's loop.
TEST_P(ScannerSweep, DoubleByteSeparatorsOverTextsDenseInLeadBytes) {
  const std::string separators[] = {"\x81\x41", "\x81\x81", "a\x81\x81", "\x81\x41\x81", "\x81", "\x41\x81"};
  const char symbols[] = {'\x81', '\x41', 'a'};
  for (size_t n = 1; n <= 7; ++n) {
    size_t texts = 1;
    for (size_t i = 0; i < n; ++i) texts *= 3;
    for (size_t code = 0; code < texts; ++code) {
      std::string text(n, '\0');
      for (size_t i = 0, c = code; i < n; ++i, c /= 3) text[i] = symbols[c % 3];
      for (const std::string& sep : separators) ASSERT_EQ(ScannerDifference(text, sep), "");
    }
  }
  const std::string alphabet =
      "\x81\x41\x9F\xE0\xFC\x40"
      "a";
  support::Random random(7);
  for (const std::string& sep : separators) {
    for (int i = 0; i < 24; ++i) {
      const size_t n = 1 + random.Below(200);
      ASSERT_EQ(ScannerDifference(random.Text(n, alphabet), sep), "");
    }
  }
}

// Every short text over a lead byte and two plain bytes with every
// separator of up to three of them, and every text over a lead byte and a
// plain byte with every separator of up to five (one test each): all the
// ways a separator can end (in no lead-range byte, in an even run, in an odd
// run, of lead bytes only), the matches that leave the next step inside a
// character, and those that do not. Each text stands at the start and then
// across the end of the first block.
void SweepShortTexts(std::string_view symbols, size_t textLength, size_t sepLength) {
  auto all = [&](size_t most) {
    std::vector<std::string> strings = {""};
    for (size_t from = 0; strings.back().size() < most;) {
      const size_t to = strings.size();
      for (size_t i = from; i < to; ++i)
        for (char c : symbols) strings.push_back(strings[i] + c);
      from = to;
    }
    strings.erase(strings.begin());
    return strings;
  };
  const std::vector<std::string> texts = all(textLength), seps = all(sepLength);
  for (const std::string& text : texts) {
    for (const std::string& sep : seps) {
      ASSERT_EQ(ScannerDifference(text, sep), "");
      ASSERT_EQ(ScannerDifference(std::string(30, 'x') + text, sep, 29), "");
    }
  }
}

TEST_P(ScannerSweep, EveryShortTextOfALeadByteAndTwoPlainBytesWithEverySeparatorOfThem) {
  SweepShortTexts(
      "\x81"
      "ab",
      6, 3);
}

TEST_P(ScannerSweep, EveryShortTextOfALeadByteAndAPlainByteWithEverySeparatorOfThem) {
  SweepShortTexts(
      "\x81"
      "a",
      8, 5);
}

// The character-start masks of one block against a walk of its bits by the
// scanning step: every pattern of the low 16 bits with the rest all plain or
// all lead-range bytes, so that runs end at every place, begin at bit 0 with
// a character open or not, and fill the whole block, whose carry then passes
// through; then random masks, sparse and dense in lead-range bytes, whose
// runs begin and end anywhere. For masks of 32 and of 64 bits.
template <class Mask>
void SweepMarks() {
  constexpr int kBits = 8 * sizeof(Mask);
  auto check = [](Mask lead) {
    for (uint32_t carry : {0u, 1u}) {
      Mask marks = 0, starts = 0;
      bool open = carry;
      for (int i = 0; i < kBits; ++i) {
        const bool isLead = (lead >> i) & 1;
        if (open) {
          open = false;
          if (!isLead) marks |= Mask{1} << i;
        } else if (isLead) {
          open = true;
          marks |= Mask{1} << i;
          starts |= Mask{1} << i;
        }
      }
      uint32_t gotCarry = carry, startsCarry = carry;
      ASSERT_EQ(fieldtext::Marks(lead, gotCarry), marks) << std::hex << "lead " << lead << " carry " << carry;
      ASSERT_EQ(fieldtext::LeadStarts(lead, startsCarry), starts) << std::hex << "lead " << lead;
      ASSERT_EQ(gotCarry, open ? 1u : 0u) << std::hex << "lead " << lead << " carry " << carry;
      ASSERT_EQ(startsCarry, gotCarry);
    }
  };
  for (const Mask high : {Mask{0}, static_cast<Mask>(~Mask{0xFFFF})})
    for (uint32_t low = 0; low <= 0xFFFF; ++low) check(high | low);
  support::Random random(7);
  auto draw = [&] { return static_cast<Mask>((uint64_t{random.Next()} << 32) | random.Next()); };
  for (int i = 0; i < 1 << 16; ++i) {
    check(draw());
    check(draw() | draw() | draw());
    check(draw() & draw());
  }
}

TEST(CharacterMarks, AgreeWithTheScanOnEveryPatternOfABlocksLowBits) {
  SweepMarks<uint32_t>();
  SweepMarks<uint64_t>();
}

}  // namespace

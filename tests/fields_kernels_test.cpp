// The field scanner's kernels of every level the machine runs against the
// plain references of the support library: its walks, its counts and its
// text length. Each kernel runs both directly and selected as the one the
// core uses, on the fuzz corpora, on random inputs, and on inputs built to
// cross the kernels' block boundaries. Inputs lie in heap blocks of exactly
// their size, so that the sanitizers see any read or write past them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "fieldtext/fields.h"
#include "fieldtext/kernels.h"
#include "simd/cpu.h"
#include "testsupport/bytes.h"
#include "testsupport/fieldinput.h"
#include "testsupport/pageend.h"
#include "testsupport/reference.h"
#include "testsupport/suites.h"

namespace {

using simd::Level;
using support::Exact;
using support::Random;
using support::Repeat;

const fieldtext::Kernels& Scalar() { return fieldtext::KernelsOf(Level::Scalar); }

// FindMatches as the plain reference walks it from `from`: where each match
// begins that begins below `end`, up to the want-th. The texts are
// zero-terminated and hold no other zero byte.
std::vector<size_t> ReferenceMatches(const std::string& text, const std::string& sep, size_t from, size_t end,
                                     size_t want) {
  return reference::WalkOf(text.c_str(), sep.c_str(), from, end, want).matches;
}

TEST(ScalarKernel, StartsWhereItIsTold) {
  Exact text("a\x81,,b"), comma(","), empty("");
  auto next = [&](const Exact& sep, size_t from) { return Scalar().find(text.view(), sep.view(), from, 5, 1).last; };
  EXPECT_EQ(next(comma, 0), 3u);
  EXPECT_EQ(next(comma, 2), 2u);  // just past a match ending after a lead byte
  EXPECT_EQ(next(comma, 4), 5u);  // none left: the text's size
  EXPECT_EQ(next(comma, 5), 5u);
  EXPECT_EQ(next(empty, 0), 5u);  // an empty separator never matches
  fieldtext::Matches none = Scalar().find(text.view(), empty.view(), 0, 5, SIZE_MAX);
  EXPECT_EQ(none.count, 0u);
  for (simd::Level level : simd::kLevels) {  // nor at any level the machine runs
    if (level <= simd::Detect()) {
      EXPECT_EQ(fieldtext::KernelsOf(level).find(text.view(), empty.view(), 0, 5, SIZE_MAX).count, 0u);
    }
  }
}

// Whether item i of n is looked at: all of a few hundred, else the first and
// last hundred and a hundred between, so that long inputs stay quick.
bool Sampled(size_t i, size_t n) { return n <= 300 || i < 100 || i + 100 >= n || i % (n / 100) == 0; }

// The offsets where the field at an offset changes (at and around each
// match) and the ends.
std::vector<size_t> Points(size_t size, size_t sepSize, const std::vector<size_t>& matches) {
  std::vector<size_t> points = {0, 1, 2, size - 1, size, size + 1};
  for (size_t i = 0; i < matches.size(); ++i)
    if (Sampled(i, matches.size()))
      for (size_t p : {matches[i] - 1, matches[i], matches[i] + 1, matches[i] + sepSize - 1, matches[i] + sepSize})
        points.push_back(p);
  return points;
}

// Everything the cores answer about one text and separator: the count, where
// each field begins and ends, and the field at the Points.
std::vector<size_t> Answers(std::string_view text, std::string_view sep, const std::vector<size_t>& matches) {
  std::vector<size_t> out;
  size_t count = fieldtext::CountFields(text, sep);
  out.push_back(count);
  for (size_t n = 1; n <= count + 1; ++n) {
    if (!Sampled(n - 1, count + 1)) continue;
    std::string_view field = fieldtext::Field(text, sep, n);
    out.push_back(fieldtext::FieldStart(text, sep, n));
    out.push_back(static_cast<size_t>(field.data() - text.data()));
    out.push_back(field.size());
  }
  for (size_t p : Points(text.size(), sep.size(), matches)) {
    fieldtext::FieldAt at = fieldtext::FieldAtOffset(text, sep, static_cast<int32_t>(p));
    out.push_back(at.start);
    out.push_back(at.number);
  }
  return out;
}

// The same answers as the reference gives them.
std::vector<size_t> ReferenceAnswers(const std::string& text, const std::string& sep,
                                     const std::vector<size_t>& matches) {
  const char *s = text.c_str(), *p = sep.c_str();
  std::vector<size_t> out;
  const size_t count = static_cast<size_t>(reference::CountFields(s, p));
  out.push_back(count);
  for (size_t n = 1; n <= count + 1; ++n) {
    if (!Sampled(n - 1, count + 1)) continue;
    const size_t start = static_cast<size_t>(reference::NthFieldtop(s, p, static_cast<int32_t>(n))) - 1;
    out.push_back(start);
    out.push_back(start);
    out.push_back(reference::NthField(s, p, static_cast<int32_t>(n)).size());
  }
  for (size_t point : Points(text.size(), sep.size(), matches)) {
    reference::At at = reference::FieldAt(s, p, static_cast<int32_t>(point));
    out.push_back(at.start);
    out.push_back(static_cast<size_t>(at.number));
  }
  return out;
}

// Once per kernel level.
class FieldKernels : public support::AtLevel<fieldtext::UseLevel> {
 protected:
  // The counting kernel of a zero-terminated text, which reads it in aligned
  // groups, and plain text in aligned pairs of them, with the text at each
  // place of a pair that matters. Before the text and after its zero byte
  // stand bytes that would count if they were taken for the text's: zero
  // bytes, lead bytes and the separator's bytes, or the separator's bytes
  // alone, which keep a pair that holds the zero byte otherwise plain.
  static void CheckCountToZero(const fieldtext::Kernels& kernels, const std::string& textZ, std::string_view sep,
                               size_t matches) {
    constexpr size_t kPair = 128;
    for (const std::string& filler :
         {std::string("\0\x81", 2) + std::string(sep) + std::string(sep), std::string(sep) + std::string(sep)}) {
      std::vector<char> buffer(textZ.size() + 4 * kPair);
      for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = filler[i % filler.size()];
      char* group = buffer.data() + (kPair - reinterpret_cast<uintptr_t>(buffer.data()) % kPair);
      for (size_t place : {0, 1, 2, 31, 32, 33, 62, 63, 64, 65, 95, 96, 126, 127}) {
        std::memcpy(group + place, textZ.c_str(), textZ.size() + 1);
        ASSERT_EQ(kernels.countToZero(group + place, sep), matches)
            << "at place " << place << " of a pair of groups, after " << support::Show(filler);
        for (size_t i = 0; i <= textZ.size(); ++i)
          group[place + i] = filler[(group + place + i - buffer.data()) % filler.size()];
      }
    }
  }

  // The field that begins at an offset, the text read from there as a text
  // of its own. The loop by position from the text's start visits the fields
  // of the reference's matches, the loop by number's, and never reads past
  // the text (an exact-size block). From the offsets around the matches,
  // inside characters and separators among them, the first field and the
  // start of the second are the reference's of the text from there.
  static void CheckFromOffsets(std::string_view text, std::string_view sep, const std::string& textZ,
                               const std::string& sepZ, const std::vector<size_t>& matches) {
    size_t at = 0;
    for (size_t k = 0;; ++k) {
      const fieldtext::LeadingField field = fieldtext::FirstField(text.substr(at), sep);
      const size_t end = k < matches.size() ? matches[k] : text.size();
      ASSERT_EQ(field.size, end - at) << "field " << k + 1 << " by position, at " << at;
      if (k == matches.size()) {
        ASSERT_EQ(field.next, 0u) << "after the last field";
        break;
      }
      ASSERT_EQ(at + field.next, end + sep.size()) << "the start of field " << k + 2;
      at += field.next;
    }
    for (size_t p : Points(text.size(), sep.size(), matches)) {
      if (p > text.size()) continue;
      const fieldtext::LeadingField field = fieldtext::FirstField(text.substr(p), sep);
      const reference::FromPosition want =
          reference::FieldFromPosition(textZ.c_str(), textZ.size(), sepZ.c_str(), static_cast<int32_t>(p + 1));
      ASSERT_EQ(field.size, want.field.size()) << "from offset " << p;
      ASSERT_EQ(field.next, want.next ? static_cast<size_t>(want.next) - 1 - p : 0) << "from offset " << p;
    }
  }

  // The cores' answers with this level's kernels in use equal the
  // reference's, and each of the level's kernels called directly equals the
  // reference walk from every step start that a walk uses, for every limit
  // and count that matter. Neither text may hold a zero byte.
  void Check(std::string_view textBytes, std::string_view sepBytes) {
    if (textBytes.empty() || sepBytes.empty()) return;
    const std::string textZ(textBytes), sepZ(sepBytes);  // zero-terminated, for the reference
    Exact text(textBytes), sep(sepBytes);
    SCOPED_TRACE("text " + support::Show(textBytes) + " / separator " + support::Show(sepBytes));
    const std::vector<size_t> matches = ReferenceMatches(textZ, sepZ, 0, text.size(), SIZE_MAX);
    ASSERT_EQ(Answers(text.view(), sep.view(), matches), ReferenceAnswers(textZ, sepZ, matches));

    CheckFromOffsets(text.view(), sep.view(), textZ, sepZ, matches);

    const fieldtext::Kernels& kernels = fieldtext::KernelsOf(GetParam());
    if (fieldtext::SeparatorPlan(sep.view()).counted) {
      ASSERT_EQ(kernels.count(text.view(), sep.view()), matches.size());
      CheckCountToZero(kernels, textZ, sep.view(), matches.size());
    }
    // The kernels directly, from the start and from just past the first
    // matches and some later ones.
    std::vector<size_t> starts = {0};
    for (size_t i = 0; i < matches.size(); i += i < 4 ? 1 : matches.size() / 4 + 1)
      starts.push_back(matches[i] + sep.size());
    for (size_t from : starts) {
      for (size_t end : {text.size(), from + 1, from + 32, from + 33}) {
        for (size_t want : {size_t{1}, size_t{2}, SIZE_MAX}) {
          const std::vector<size_t> ref = ReferenceMatches(textZ, sepZ, from, end, want);
          const size_t refLast = ref.empty() ? text.size() : ref.back();
          fieldtext::Matches got = kernels.find(text.view(), sep.view(), from, end, want);
          ASSERT_TRUE(got.count == ref.size() && got.last == refLast)
              << "from " << from << " end " << end << " want " << want << ": " << got.count << " matches, the last at "
              << got.last << ", expected " << ref.size() << " at " << refLast;
        }
      }
    }
  }
};
INSTANTIATE_TEST_SUITE_P(Fieldtext, FieldKernels, support::LevelsOf(support::FieldKernels()), support::LevelParamName);

TEST_P(FieldKernels, AgreeOnTheCases) {
  const struct {
    const char* text;
    const char* sep;
  } cases[] = {
      // clang-format off
      {"ab,cd,ef", ","}, {"ab", "abc"}, {"ab", "ab"}, {"a,,b", ","}, {",a", ","}, {"a,", ","},
      {"aaa", "aa"}, {"aaaa", "aa"}, {"ab:::cd", "::"}, {"a,", ",,"}, {"aXbxc", "x"},
      {"a\x81\x40" "b", "\x81\x40"}, {"x\x83\x5Cy\x5Cz", "\x5C"}, {"\x81,a", ","}, {"\x82\xA0x", "\x82"},
      {"a\x81,,b", ","}, {"ab::cd", "::"}, {"\x81", ","}, {",\x81", ","}, {"a\r\nb\r\n\r\nc", "\r\n"},
      // clang-format on
  };
  for (const auto& c : cases) Check(c.text, c.sep);
  // The ends of the lead-byte ranges, before a separator.
  for (int b = 1; b < 256; ++b) Check(std::string(1, static_cast<char>(b)) + ",a", ",");
}

TEST_P(FieldKernels, AgreeOnTheFuzzCorpora) {
  size_t inputs = 0;
  for (const char* name : {"nthfield", "countfields", "fieldtop", "nthfieldtop", "fieldnumber"}) {
    for (const std::string& bytes : support::Corpus(name)) {
      support::FieldInput in = support::ParseFieldInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      Check(in.source, in.separator);
      ++inputs;
    }
  }
  EXPECT_GT(inputs, 0u) << "no corpus under " << FUZZ_CORPUS_DIR;
}

// Long self-similar separators, where the walk hands over to the linear
// matcher: the answers are the same, wherever the handover falls among the
// blocks and whatever follows it, in plain and in double-byte text.
TEST_P(FieldKernels, AgreeOnLongSelfSimilarSeparators) {
  const std::string a19b = Repeat("a", 19) + "b", ab10c = Repeat("ab", 10) + "c", a40 = Repeat("a", 40);
  const std::string lead20ab = Repeat("\x81", 20) + "ab", kanji10ab = Repeat("\x93\xFA", 10) + "ab";
  const std::string nearAbaab = Repeat("abaab", 4) + "abab";
  const struct {
    std::string text, sep;
  } cases[] = {
      {Repeat("a", 500) + a19b + Repeat("a", 300) + a19b + "a", a19b},
      {Repeat("a", 1000), a19b},
      {Repeat("a", 1000) + a19b, a19b},
      {Repeat("a", 1000), a40},
      {Repeat("ab", 400) + "c" + Repeat("ab", 100) + "c", ab10c},
      // A lead byte hides the first byte of an occurrence; the scan finds the next one.
      {Repeat("a", 300) + "\x81" + a19b + "a" + a19b + Repeat("a", 50), a19b},
      {Repeat("a\x81", 300) + a19b + Repeat("\x81", 33) + a19b, a19b},
      // Runs of lead-range bytes and whole double-byte characters: the byte
      // after a candidate is a character's second byte, so the handover must
      // fall on the candidate itself, a step of the scan.
      {Repeat("\x81", 120) + "abx", lead20ab},
      {Repeat("\x81", 1000) + "ab" + Repeat("\x81", 300) + lead20ab + "x", lead20ab},
      {Repeat("\x81", 999) + lead20ab + "x" + lead20ab, lead20ab},
      {Repeat("\x93\xFA", 400) + "ab" + Repeat("\x93\xFA", 100) + "ab", kanji10ab},
      {Repeat("\x93\xFA", 500) + "x" + kanji10ab + Repeat("\x93\xFA", 30), kanji10ab},
      {Repeat("\x81\x40", 400) + "c" + Repeat("\x81\x40", 10) + "c", Repeat("\x81\x40", 10) + "c"},
      {Repeat("\x81", 600), Repeat("\x81", 40)},
      // A match, then near copies until the walk hands over: the matcher
      // finds none after it, or more than a query for one of them wants.
      {nearAbaab + Repeat("abaab", 400), nearAbaab},
      {nearAbaab + Repeat("abaab", 400) + nearAbaab + "x" + nearAbaab + nearAbaab, nearAbaab},
  };
  for (const auto& c : cases)
    for (size_t prefix : {0, 1, 31, 32, 33, 63, 64, 65, 200}) Check(Repeat("a", prefix) + c.text, c.sep);
}

// Separators of 3 to 16 bytes whose probes stand all over the text but that
// fail, then match: once a verification has failed, the walk matches such a
// separator by masks of all its bytes, which must find the same matches,
// across the blocks and up to the text's last byte, with the character
// starts counted again after a separator that ends in an odd lead run.
TEST_P(FieldKernels, AgreeOnShortSeparatorsOverDenseCandidates) {
  const struct {
    std::string piece, sep;
  } cases[] = {
      {"ab", "abb"},
      {"ab", Repeat("ab", 3) + "ba"},
      {"ab", Repeat("ab", 7) + "ba"},
      {"ab\x81", "ab\x81"},
      // clang-format off
      {"ab\x81", "b\x81" "ab\x81"},
      {"a\x81", "a\x81" "a\x81\x81"},
      // clang-format on
      {"\x81\x40", Repeat("\x81\x40", 7) + "\x40"},
  };
  for (const auto& c : cases) {
    for (size_t copies : {1, 15, 16, 17, 40}) {
      const std::string dense = Repeat(c.piece, copies);
      Check(dense + c.sep, c.sep);
      Check(dense + c.sep + dense + c.sep.substr(0, c.sep.size() - 1), c.sep);
      Check(dense + "x" + c.sep + c.sep + dense + c.sep, c.sep);
    }
  }
}

// Separators that end in an odd lead run, over texts of their copies, near
// copies and lead bytes: after each match the walk takes a hit just past it
// as the next candidate before the count of character starts is made again,
// and must make it again when that candidate fails.
TEST_P(FieldKernels, AgreeOnCopiesOfSeparatorsThatRestartTheCount) {
  Random random(37);
  for (int i = 0; i < 400; ++i) {
    const size_t length = 3 + random.Below(20);
    std::string sep = random.Text(length - 1, "ax\x81") + "\x81";
    if (sep.size() >= 2 && sep[sep.size() - 2] == '\x81') sep[sep.size() - 2] = 'x';  // an odd run at its end
    std::string text;
    while (text.size() < 200) {
      switch (random.Below(4)) {
        case 0: text += sep; break;
        case 1: text += "b" + sep.substr(1); break;
        case 2: text += sep.substr(0, random.Below(sep.size())); break;
        default: text += random.Text(1 + random.Below(3), "ab\x81"); break;
      }
    }
    Check(text, sep);
  }
}

TEST_P(FieldKernels, AgreeOnRandomTexts) {
  // Bytes at the ends of the lead ranges and next to them, and separator bytes.
  const std::string alphabet = "a,:\r\n\x81\x9F\xE0\xFC\x80\xA0\xDF\xFD\x5C\x40";
  const char* seps[] = {",",    "::",    "\r\n",     "a,",   ",a,",      "aaa",  "\x5C",
                        "\xA0", "\x80,", "\xFD\xFE", "\x81", "\x81\x40", ",\x9F"};
  Random random;
  for (int i = 0; i < 300; ++i) {
    std::string text = random.Text(1 + random.Below(i < 250 ? 90 : 400), alphabet);
    Check(text, seps[random.Below(std::size(seps))]);
  }
}

// Offsets at and next to the ends of 16- and 32-byte blocks.
std::vector<size_t> NearBlockEnds() {
  std::vector<size_t> offsets = {0, 1, 2};
  for (size_t end = 16; end <= 64; end += 16)
    for (size_t p = end - 2; p <= end + 2; ++p) offsets.push_back(p);
  return offsets;
}

TEST_P(FieldKernels, AgreeAcrossBlockBoundaries) {
  // A run of lead bytes of every length from 0 to 5 ending at and next to the
  // end of a block, then a separator that the run hides when it has odd
  // length, and more than two blocks of plain bytes after it.
  for (size_t before : NearBlockEnds())
    for (size_t run = 0; run <= 5; ++run)
      Check(std::string(before, 'x') + std::string(run, '\x81') + ",y," + std::string(130, 'y') + ",", ",");
  // Runs longer than a block.
  for (size_t run : {31, 32, 33, 63, 64, 65, 97})
    for (size_t before : {0, 1, 31})
      Check(std::string(before, 'x') + std::string(run, '\xE0') + ",," + std::string(run, '\x9F') + ",", ",");
  // A separator spanning two blocks, its first byte at every offset, and one
  // of lead bytes' second bytes: a lead byte as the last byte of a block.
  for (size_t before : NearBlockEnds()) {
    Check(std::string(before, 'x') + "::" + std::string(40, 'y') + "::", "::");
    Check(std::string(before, 'x') + "abc" + std::string(40, 'y'), "abc");
    // clang-format off
    Check(std::string(before, 'x') + "\x81" "abc" + std::string(40, 'y'), "abc");
    // clang-format on
    Check(std::string(before, 'x') + "\x81\r\n" + std::string(130, 'y') + "\r\n", "\r\n");
  }
  // A lead byte that begins a character as the last byte of a block, then
  // blocks without lead bytes, after which the next lead byte begins a
  // character again: the hidden separator after it must stay hidden.
  for (size_t gap : {1, 31, 32, 33, 64, 96, 128})
    for (size_t run : {1, 2, 3})
      for (size_t end : {32, 64})
        Check(std::string(end - run, 'x') + std::string(run, '\x81') + std::string(gap, 'y') + "\x81,\x81,a,", ",");
  // Blocks without lead bytes, then the separator as the first byte of a
  // block that has some.
  // clang-format off
  for (size_t plain : {32, 64, 96, 128, 192})
    Check(std::string(plain, 'x') + ",\x81" "a,\x81\x81," + std::string(70, 'y') + ",", ",");
  // clang-format on
  // Only separators, and overlapping candidates, over many blocks.
  for (size_t n = 1; n < 140; n += 3) Check(std::string(n, ','), ",");
  for (size_t n = 1; n < 140; n += 3) Check(std::string(n, ':'), "::");
  for (size_t n = 1; n < 140; n += 5) Check(std::string(n, ':'), ":::");
}

// Double-byte separators: a first byte in the lead ranges, which matches
// only where a character begins, and trailing runs of lead-range bytes of
// even length, after whose matches the count goes on, and of odd length,
// after whose matches the kernels count the character starts afresh. Among
// them separators of lead-range bytes only, whose run joins the text's run
// before a match.
const char* const kDoubleByteSeparators[] = {
    "\x81\x41",         "\x81\x40",     "\x81\x8B", "\x81\x81", "\x81\x81\x81\x81", "\xE0\x81\x81\x41", "a\x81\x81",
    "\x81\x41\x81\x41", "\x41\x81\x41", "\x81",     "a\x81",    "\x81\x81\x81",     "\x41\x81",         "\x81\x41\x81"};

TEST_P(FieldKernels, AgreeOnDoubleByteSeparatorsOverTextsDenseInLeadBytes) {
  // The separators' bytes, other lead bytes at the ends of the ranges, and
  // bytes outside them.
  const std::string alphabet =
      "\x81\x41\x40\x8B\x9F\xE0\xFC"
      "a,";
  Random random;
  for (int i = 0; i < 700; ++i) {
    std::string text = random.Text(1 + random.Below(i < 420 ? 70 : 230), alphabet);
    Check(text, kDoubleByteSeparators[i % std::size(kDoubleByteSeparators)]);
  }
}

TEST_P(FieldKernels, AgreeOnDoubleByteSeparatorsAcrossBlockBoundaries) {
  // Offsets at and next to the ends of 32-byte blocks, up to the end of the
  // second pair of the widest kernel's loop.
  std::vector<size_t> offsets = {0, 1, 2};
  for (size_t end = 32; end <= 128; end += 32)
    for (size_t p = end - 3; p <= end + 2; ++p) offsets.push_back(p);
  for (const char* sep : {"\x81\x41", "\x81\x81", "a\x81\x81", "\x81\x41\x81"}) {
    for (size_t before : offsets) {
      // A run of lead bytes of every length from 0 to 5 before the
      // separator, which the run hides or not by its parity, then the
      // separator twice more, across two more blocks.
      for (size_t run = 0; run <= 5; ++run) {
        for (char lead : {'\x81', '\xE0'}) {
          const std::string head = std::string(before, 'x') + std::string(run, lead);
          Check(head + sep + "y" + sep + std::string(70, 'y') + sep, sep);
          Check(head + sep + sep + std::string(70, '\x9F') + sep + "\x81", sep);
        }
      }
      // Characters of two bytes, the second of them the separator's first
      // byte, and the separator itself as the text's last bytes.
      std::string pairs;
      for (size_t k = 0; k < before / 2; ++k) pairs += "\x9F\x81";
      Check(pairs + sep + pairs, sep);
      Check("x" + pairs + sep, sep);
    }
  }
  // A character left open at the end of a group of 64 bytes, a group
  // without a byte from 0x80 up, then a run of lead bytes that only the
  // right parity reads: with the lead byte at every place of a group.
  for (size_t before = 0; before < 64; ++before)
    Check(std::string(before, 'x') + "\x81" + std::string(64, 'y') + "\x81\x81\x41\x81\x41y", "\x81\x41");
}

TEST_P(FieldKernels, AgreeOverSeveralChunksOfMatchesCountedAhead) {
  // Where every candidate is a match, the kernels count ahead of the walk a
  // few thousand bytes at a time: texts of a few such chunks, one dense in
  // matches and lead bytes, one with matches only before a long stretch
  // without, and one with a match at the end of each chunk.
  Random random;
  const std::string alphabet =
      "\x81\x41\x40\x9F\xE0"
      "a,";
  for (size_t n : {4095, 4097, 8256, 13000}) {
    const std::string dense = random.Text(n, alphabet);
    for (const char* sep : {",", "\x81\x41"}) {
      Check(dense, sep);
      // clang-format off
      Check("a" + std::string(sep) + "\x81" "b" + sep + std::string(n, 'b'), sep);
      // clang-format on
      std::string ends = std::string(n, 'c');
      for (size_t at = 4096 - 2; at + 2 <= n; at += 4096) ends.replace(at, std::strlen(sep), sep);
      Check(ends, sep);
    }
  }
}

// Separators that end in an odd run of lead-range bytes, of each kind the
// kernels tell apart: one lead byte, which they take for a byte outside the
// lead ranges; a plain byte and a lead byte, whose places they take for
// characters; and longer ones, whose matches restart the count of character
// starts, within a block or past it. On texts dense with their matches, with
// them only as the second bytes of characters, and without them, from
// every offset near the ends of the first two blocks.
TEST_P(FieldKernels, AgreeOnSeparatorsThatEndInAnOddLeadRun) {
  // clang-format off
  const std::string seps[] = {"\x81", "\xFC", "a\x81", "\x41\xE0", "\x81\x81\x81", "a\x81\x41\x81", "aaaaaaa\x81",
                              Repeat("\x41\x81", 10), Repeat("ab", 20) + "\x9F", Repeat("a", 40) + "\x81"};
  // clang-format on
  Random random(29);
  for (const std::string& sep : seps) {
    const std::string texts[] = {
        Repeat(sep, 200 / sep.size() + 2),                 // matches back to back
        Repeat(sep + "\x81", 200 / sep.size() + 2),        // each followed by a lead byte
        Repeat("\x81" + sep, 200 / sep.size() + 2),        // each hidden by the lead byte before it
        Repeat(sep.substr(0, sep.size() - 1), 150) + "x",  // never whole
        random.Text(300, sep + "\x81x"),                   // the separator's bytes and others
    };
    for (const std::string& text : texts)
      for (size_t before : {0, 1, 2, 30, 31, 32, 33, 62, 63, 64, 65}) Check(std::string(before, 'x') + text, sep);
  }
}

// Separators whose rarest bytes, the ones the candidates test, stand far
// into them, past the first block: the blocks near the end of the text read
// those bytes from copies. Texts that end with a match, with a match cut
// short, and with every length of tail after a match.
TEST_P(FieldKernels, AgreeOnSeparatorsTestedFarIntoThem) {
  const std::string seps[] = {Repeat("a", 40) + "b", Repeat("a", 70) + "bz", "q" + Repeat("e", 50) + "z",
                              Repeat("a\x81", 30) + "b\x81"};
  for (const std::string& sep : seps) {
    for (size_t tail = 0; tail < 70; tail += 3) {
      Check(Repeat("a", 100) + sep + Repeat("a", tail), sep);
      Check(Repeat("a", 100) + sep.substr(0, sep.size() - 1) + Repeat("e", tail), sep);
      Check(sep + sep + std::string(tail, 'z'), sep);
    }
  }
}

// Separators of every length up to 70 taken from random texts over a few
// bytes, lead bytes among them, so that they stand in the text, overlap
// themselves and end in runs of lead bytes of every parity.
TEST_P(FieldKernels, AgreeOnSeparatorsTakenFromTheText) {
  Random random(31);
  for (int i = 0; i < 400; ++i) {
    // clang-format off
    const std::string text = random.Text(1 + random.Below(300), i % 2 ? "\x81" "a" : "\x81" "aA\xE0");
    // clang-format on
    std::string sep = text.substr(random.Below(text.size()), 1 + random.Below(70));
    if (i % 4 == 0) sep.back() = '\x81';
    Check(text, sep);
  }
}

// The counting kernels over plain text, which they read in loops of their
// own, the kernel for a zero-terminated text two groups a step: with one
// byte from 0x80 up, a lead byte or not, at each place of the first pairs of
// groups, where that reading ends, and without; and over text of bytes from
// 0x80 up outside the lead ranges, which holds no character open but is not
// plain, with one lead byte at each place. Separators of one and two bytes,
// whose matches cross the pairs' ends.
TEST_P(FieldKernels, CountPlainTextWithOneByteFrom0x80UpAtEachPlace) {
  const fieldtext::Kernels& kernels = fieldtext::KernelsOf(GetParam());
  const std::string plain = Repeat("ab,", 110), outside = Repeat("\xB1x,", 110);
  struct Case {
    const std::string& base;
    int byte;  // put at each place in turn; 0: none
  };
  const Case cases[] = {{plain, 0}, {plain, 0x80}, {plain, 0x81}, {plain, 0xA0}, {outside, 0}, {outside, 0x81}};
  for (const char* sep : {",", "b,", ",a"}) {
    for (const Case& c : cases) {
      for (size_t at = 0; at < (c.byte ? c.base.size() : 1); ++at) {
        std::string text = c.base;
        if (c.byte) text[at] = static_cast<char>(c.byte);
        const size_t matches = ReferenceMatches(text, sep, 0, text.size(), SIZE_MAX).size();
        Exact exact(text), separator(sep);
        ASSERT_EQ(kernels.count(exact.view(), separator.view()), matches) << "byte " << c.byte << " at " << at;
        CheckCountToZero(kernels, text, sep, matches);
      }
    }
  }
}

class TextLengthKernels : public support::AtLevel<fieldtext::UseLevel> {};
INSTANTIATE_TEST_SUITE_P(Fieldtext, TextLengthKernels, support::LevelsOf(support::FieldKernels()),
                         support::LevelParamName);

TEST_P(TextLengthKernels, AgreeWithTheLengthAtEveryAlignment) {
  // Inside one aligned buffer, which the kernels may read in whole groups of
  // blocks: every start within a group of the widest kernel, and the zero
  // byte at every place of the groups before and after.
  alignas(128) char buffer[640];
  Random random;
  for (char& c : buffer) c = static_cast<char>(1 + random.Below(255));
  const fieldtext::Kernels& kernels = fieldtext::KernelsOf(GetParam());
  for (size_t start = 0; start < 128; ++start) {
    for (size_t length = 0; start + length < 600; ++length) {
      char saved = buffer[start + length];
      buffer[start + length] = '\0';
      const char* text = buffer + start;
      ASSERT_EQ(fieldtext::TextLength(text), length) << start;
      ASSERT_EQ(kernels.length(text), length) << start;
      buffer[start + length] = saved;
    }
  }
}

// The kernels of a zero-terminated text read it in whole aligned vectors and
// groups of them, past its zero byte up to the group's end. With the zero
// byte as the last byte of a page and a no-access page after it, a read
// past the group that holds it faults: the text starts at every place of a
// group of 64 bytes, so that it ends at the end of a 16-, 32- and 64-byte
// group, and spans up to two pages. The sanitizers cannot judge these
// reads, so this runs natively as in the DLL.
TEST_P(TextLengthKernels, ReadNothingPastTheZeroBytesGroupAtAPageEnd) {
  const fieldtext::Kernels& kernels = fieldtext::KernelsOf(GetParam());
  Random random(37);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  for (size_t n : {4031, 4032, 4095, 4096, 4097, 5000, 8191}) lengths.push_back(n);
  // Text with lead bytes, and plain text, which the count reads two groups
  // a step.
  for (const char* alphabet : {"a,\x81\x41\x40\x9F\xE0", "a,\x41"}) {
    for (size_t length : lengths) {
      const std::string text = random.Text(length, alphabet);
      support::PageEnd page(std::string_view(text.c_str(), length + 1));
      ASSERT_EQ(kernels.length(page.data()), length) << "length " << length;
      for (const char* sep : {",", "\x81\x41", "a,"}) {
        const fieldtext::SeparatorPlan plan(sep);
        ASSERT_TRUE(plan.counted);
        const size_t matches = ReferenceMatches(text, sep, 0, length, SIZE_MAX).size();
        ASSERT_EQ(kernels.countToZero(page.data(), plan), matches)
            << "length " << length << " separator " << support::Show(sep);
      }
    }
  }
}

}  // namespace

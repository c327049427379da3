// Tests of the linear-time matcher: the Two-Way searcher against a naive
// search, the scan over its occurrences against the step-by-step reference,
// and the work of both on hostile inputs, counted in steps (byte comparisons
// and cursor moves), never in time; then the work of the vector kernels'
// walk, which hands such inputs over to the matcher, at every kernel level,
// counted in byte comparisons. Every text lies in a heap block of exactly
// its size.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fieldtext/fields.h"
#include "fieldtext/kernels.h"
#include "fieldtext/linear.h"
#include "fieldtext/twoway.h"
#include "fieldtext/seam.h"
#include "simd/cpu.h"
#include "testsupport/bytes.h"
#include "testsupport/reference.h"
#include "testsupport/suites.h"

namespace {

using fieldtext::FindMatchesLinear;
using fieldtext::Matches;
using fieldtext::TwoWaySearch;

using support::Repeat;

// Random words from a fixed seed, in rounds: each round draws its words from
// the first two, three or four of `letters`.
class RandomWords {
 public:
  RandomWords(unsigned seed, std::string letters) : random_(seed), letters_(std::move(letters)) {}
  void NextRound() { alphabet_ = 2 + Below(3); }
  size_t Below(size_t n) { return random_() % n; }
  std::string Word(size_t length) {
    std::string w;
    for (size_t i = 0; i < length; ++i) w += letters_[Below(alphabet_)];
    return w;
  }

 private:
  std::mt19937 random_;
  std::string letters_;
  size_t alphabet_ = 2;
};

// Every occurrence of needle in text, overlapping ones included.
std::vector<size_t> NaiveOccurrences(std::string_view text, std::string_view needle) {
  std::vector<size_t> at;
  for (size_t q = 0; q + needle.size() <= text.size(); ++q)
    if (text.compare(q, needle.size(), needle) == 0) at.push_back(q);
  return at;
}

// Every occurrence as Two-Way reports them, each search going on just past
// the last occurrence's first byte.
std::vector<size_t> TwoWayOccurrences(std::string_view text, std::string_view needle, size_t* steps = nullptr) {
  TwoWaySearch search(text, needle);
  std::vector<size_t> at;
  for (size_t q = search.Next(0); q < text.size(); q = search.Next(q + 1)) at.push_back(q);
  if (steps) *steps = search.steps();
  return at;
}

void CheckOccurrences(std::string_view text, std::string_view needle) {
  support::Exact exact(text);
  ASSERT_EQ(NaiveOccurrences(text, needle), TwoWayOccurrences(exact.view(), needle))
      << "text " << support::Show(text) << " needle " << support::Show(needle);
}

TEST(TwoWay, FindsEveryOccurrence) {
  struct Case {
    std::string text, needle;
  };
  const Case cases[] = {
      {"a", "a"},
      {"abc", "abcd"},  // needle longer than the text
      {"aaaa", "aa"},
      {"abababab", "abab"},
      {"abaabaabaab", "abaab"},
      {"aabaabaaab", "aab"},
      {"zzabcabcabzzabcab", "abcab"},
      {"banana bandana", "ana"},
      {"mississippi", "issi"},
      {"xyzxyzxyyxyzxyzxyz", "xyzxyz"},
      {Repeat("a", 100), Repeat("a", 99) + "b"},
      {Repeat("a", 99) + "b", Repeat("a", 99) + "b"},
      {Repeat("ab", 50), Repeat("ab", 10) + "a"},
      {Repeat("aab", 40), "aabaab"},
      {"\x81\x40\x81\x40\x81", "\x40\x81"},
      {"\xff\x01\xff\xff\x01", "\xff\x01"},  // bytes on both sides of 0x80
  };
  for (const Case& c : cases) CheckOccurrences(c.text, c.needle);
}

// All needles of up to 6 letters over two letters, in all texts of up to 10.
TEST(TwoWay, AgreesWithNaiveSearchOnAllSmallTexts) {
  auto all = [](size_t maxLength) {
    std::vector<std::string> words;
    for (size_t length = 0; length <= maxLength; ++length)
      for (size_t bits = 0; bits < (size_t{1} << length); ++bits) {
        std::string w;
        for (size_t i = 0; i < length; ++i) w += (bits >> i) & 1 ? 'b' : 'a';
        words.push_back(w);
      }
    return words;
  };
  const std::vector<std::string> texts = all(10), needles = all(6);
  for (const std::string& needle : needles) {
    if (needle.empty()) continue;
    for (const std::string& text : texts) CheckOccurrences(text, needle);
  }
}

TEST(TwoWay, AgreesWithNaiveSearchOnRandomTexts) {
  RandomWords words(9, "ab\x81\xfc");
  for (int round = 0; round < 20000; ++round) {
    words.NextRound();
    // Needles built from a repeated piece are the ones that test the memory.
    std::string needle = words.Word(1 + words.Below(4));
    needle = Repeat(needle, 1 + words.Below(8));
    needle += words.Word(words.Below(3));
    std::string text;
    while (text.size() < 200) text += words.Below(3) ? needle.substr(0, words.Below(needle.size() + 1)) : words.Word(3);
    CheckOccurrences(text, needle);
  }
}

// A search may restart anywhere: from a position past the last occurrence's
// shift, or at or before that occurrence, it starts afresh, and still finds
// the first occurrence at or after it.
TEST(TwoWay, NextFromAnyPosition) {
  const std::string text = Repeat("aab", 20) + Repeat("a", 10);
  const std::string needle = "aabaa";
  const std::vector<size_t> naive = NaiveOccurrences(text, needle);
  for (size_t from = 0; from <= text.size() + 2; ++from) {
    TwoWaySearch search(text, needle);
    size_t expected = text.size();
    for (size_t q : naive)
      if (q >= from) {
        expected = q;
        break;
      }
    EXPECT_EQ(expected, search.Next(from)) << "from " << from;
    // Asked again at the same place, it gives the same answer.
    EXPECT_EQ(expected, search.Next(from)) << "from " << from << ", asked again";
  }
  const support::Exact abab("abab");
  TwoWaySearch search(abab.view(), "ab");
  EXPECT_EQ(search.Next(0), 0u);
  EXPECT_EQ(search.Next(0), 0u) << "asked again";
}

// ---------------------------------------------------------------------------
// The scan over Two-Way's occurrences against the step-by-step reference.

// FindMatchesLinear from every step position, with several ends and wants,
// against the reference's matches.
void CheckScan(const std::string& text, const std::string& sep) {
  const reference::Walk scan = reference::WalkOf(text.c_str(), sep.c_str());
  support::Exact exact(text);
  const size_t ends[] = {0, 1, text.size() / 2, text.size() - 1, text.size(), text.size() + 5};
  const size_t wants[] = {1, 2, 3, SIZE_MAX};
  // The scan resumes at a match's end as it does at any of its steps.
  std::vector<size_t> starts = scan.steps;
  for (size_t m : scan.matches) starts.push_back(m + sep.size());
  for (size_t from : starts) {
    for (size_t end : ends) {
      for (size_t want : wants) {
        Matches expected = {0, text.size()};
        // The reference's matches from `from` are those of the scan from 0
        // at or after it, as the scan from a step position joins the scan
        // from 0 at its next match.
        for (size_t m : scan.matches) {
          if (m < from || m >= end || expected.count == want) continue;
          ++expected.count;
          expected.last = m;
        }
        const Matches got = FindMatchesLinear(exact.view(), fieldtext::SeparatorPlan(sep), from, end, want);
        ASSERT_TRUE(got.count == expected.count && got.last == expected.last)
            << "text " << support::Show(text) << " sep " << support::Show(sep) << " from " << from << " end " << end
            << " want " << want << ": " << got.count << " at " << got.last << ", expected " << expected.count << " at "
            << expected.last;
      }
    }
  }
}

TEST(LinearScan, AgreesWithTheReferenceOnCases) {
  struct Case {
    std::string text, sep;
  };
  const Case cases[] = {
      {"ab,cd,ef", ","},
      {"aaa", "aa"},
      {"aaaa", "aa"},
      {"ab:::cd", "::"},
      {"a,", ",,"},
      {"\x61\x81\x40\x62", "\x81\x40"},
      // clang-format off
      {"\x78\x83\x5c\x79\x5c\x7a", "\x5c"},      // a lead byte hides the byte after it
      {"\x82\xa0\x78", "\x82"},                  // a lone lead byte as the separator
      {"\x61\x81\x2c\x2c\x62", ","},             // the separator byte as a second byte
      {"\x81\x81\x81\x81\x81", "\x81\x81"},      // all lead bytes
      {"\x81\x81\x81\x81\x81\x81", "\x81"},      // the last lead byte counts alone
      {"a\x81" "a\x81" "a\x81" "a", "\x81" "a"},  // odd trailing run
      // clang-format on
      {Repeat("\x81\x40", 20), Repeat("\x40\x81", 3)},
      {Repeat("a", 60), Repeat("a", 19) + "b"},
      {Repeat("a", 60), Repeat("a", 7)},
      {Repeat("ab", 30), Repeat("ab", 5) + "a"},
      {"x" + Repeat("\x81", 41), Repeat("\x81", 9)},
  };
  for (const Case& c : cases) CheckScan(c.text, c.sep);
}

// Texts dense in lead bytes, with separators made of the same bytes, most of
// them built from a repeated piece.
TEST(LinearScan, AgreesWithTheReferenceOnRandomTexts) {
  RandomWords words(90, "a\x81\x40\xe0");
  for (int round = 0; round < 3000; ++round) {
    words.NextRound();
    std::string sep = words.Word(1 + words.Below(3));
    sep = Repeat(sep, 1 + words.Below(5));
    sep += words.Word(words.Below(2));
    std::string text;
    const size_t length = 1 + words.Below(60);
    while (text.size() < length) text += words.Below(2) ? sep.substr(0, words.Below(sep.size() + 1)) : words.Word(2);
    CheckScan(text, sep);
  }
}

// ---------------------------------------------------------------------------
// The work, in steps, on hostile inputs: at most a small constant times the
// text plus the separator. Two-Way's own bound is about two comparisons per
// text byte plus a few per separator byte; the scan adds at most one cursor
// step per text byte.

struct Hostile {
  const char* name;
  std::string text, sep;
};

std::vector<Hostile> HostileInputs() {
  return {
      {"a* with a*b", Repeat("a", 20000), Repeat("a", 299) + "b"},
      {"a* with a*b, short", Repeat("a", 20000), Repeat("a", 19) + "b"},
      {"a* with b a*", Repeat("a", 20000), "b" + Repeat("a", 299)},
      {"a* with a*", Repeat("a", 20000), Repeat("a", 300)},
      {"a*b of 2,000 with itself as separator", Repeat("a", 1999) + "b", Repeat("a", 1999) + "b"},
      {"2,000 bytes with a*b of 2,000", Repeat("a", 2000), Repeat("a", 1999) + "b"},
      {"(ab)* with (ab)*a", Repeat("ab", 10000), Repeat("ab", 150) + "a"},
      {"(ab)* with (ab)*", Repeat("ab", 10000), Repeat("ab", 150)},
      {"(ba)* broken by bb, with (ba)*", Repeat(Repeat("ba", 149) + "bb", 70), Repeat("ba", 150)},
      // A match after each piece of the same, all after a long run that
      // holds no candidate: the budget of the verifications counts from the
      // last match, not from the text's start.
      {"c* then (ba)* broken by bb, each piece with a match after it",
       Repeat("c", 20000) + Repeat(Repeat("ba", 149) + "bb" + Repeat("ba", 150) + "c", 40), Repeat("ba", 150)},
      {"(aab)* with (aab)*aa", Repeat("aab", 7000), Repeat("aab", 100) + "aa"},
      {"(abaab)* with a near copy", Repeat("abaab", 4000), Repeat("abaab", 60) + "abab"},
      {"lead bytes with lead bytes", Repeat("\x81", 20000), Repeat("\x81", 299)},
      {"lead bytes with lead bytes and a trail", Repeat("\x81", 20000), Repeat("\x81", 299) + "\x40"},
      {"double-byte text with an odd copy", Repeat("\x81\x40", 10000), "\x40" + Repeat("\x81\x40", 150)},
      // clang-format off
      {"every occurrence hidden behind a lead byte", Repeat("\x81" "a", 10000), Repeat("a\x81", 150) + "a"},
      // clang-format on
      {"double-byte text with a near copy", Repeat("\x81\x40", 10000), Repeat("\x81\x40", 150) + "\x81\x41"},
      {"lead bytes with lead bytes and letters", Repeat("\x81", 20000), Repeat("\x81", 298) + "ab"},
      {"double-byte text with a copy and letters", Repeat("\x93\xFA", 10000), Repeat("\x93\xFA", 150) + "ab"},
  };
}

TEST(TwoWay, WorkIsLinearOnHostileInputs) {
  for (const Hostile& h : HostileInputs()) {
    size_t steps = 0;
    TwoWayOccurrences(h.text, h.sep, &steps);
    EXPECT_LE(steps, 3 * (h.text.size() + h.sep.size())) << h.name;
  }
}

TEST(LinearScan, WorkIsLinearOnHostileInputs) {
  for (const Hostile& h : HostileInputs()) {
    support::Exact text(h.text);
    size_t steps = 0;
    const Matches all =
        FindMatchesLinear(text.view(), fieldtext::SeparatorPlan(h.sep), 0, text.size(), SIZE_MAX, &steps);
    EXPECT_LE(steps, 4 * (h.text.size() + h.sep.size())) << h.name;
    // A sample of the answer against the reference scan.
    const reference::Walk scan = reference::WalkOf(h.text.c_str(), h.sep.c_str());
    EXPECT_EQ(scan.matches.size(), all.count) << h.name;
    if (!scan.matches.empty()) {
      EXPECT_EQ(scan.matches.back(), all.last) << h.name;
    }
  }
}

// ---------------------------------------------------------------------------
// The vector walk's own work on the same inputs, at every kernel level: the
// bytes its verifications of candidates compare, before it hands the rest to
// the linear matcher, stay within a small constant times the text plus the
// separator. At the scalar level the bytes that its step-by-step tests of
// the separator compare are counted instead: a long separator must go to the
// linear matcher.

#if !defined(PLUGINS_SEAM_COUNT_WALK)
#error "twoway_test needs the core that counts the walk's work (fieldtext_core_counted)"
#endif

class VectorWalk : public support::AtLevel<fieldtext::UseLevel> {};
INSTANTIATE_TEST_SUITE_P(Fieldtext, VectorWalk, support::LevelsOf(support::FieldKernels()), support::LevelParamName);

TEST_P(VectorWalk, WorkIsLinearOnHostileInputs) {
  for (const Hostile& h : HostileInputs()) {
    const support::Exact text(h.text), sep(h.sep);
    const reference::Walk scan = reference::WalkOf(h.text.c_str(), h.sep.c_str());
    // Failing verifications may compare a few bytes per byte of progress,
    // with the separator's length as an allowance; one that succeeds
    // compares what it steps over.
    const size_t bound = 6 * (h.text.size() + h.sep.size());
    fieldtext::seam::comparedBytes = 0;
    EXPECT_EQ(fieldtext::CountFields(text.view(), sep.view()), scan.matches.size() + 1) << h.name;
    EXPECT_LE(fieldtext::seam::comparedBytes, bound) << h.name << ": counting";
    if (scan.matches.empty()) continue;
    fieldtext::seam::comparedBytes = 0;
    EXPECT_EQ(fieldtext::FieldStart(text.view(), sep.view(), scan.matches.size() + 1),
              scan.matches.back() + h.sep.size())
        << h.name;
    EXPECT_LE(fieldtext::seam::comparedBytes, bound) << h.name << ": the last field";
  }
}

// The work of one call of FirstField, which is all that Zo_FieldAt and
// Zo_NextFieldtop ask of the core: the bytes that the walk compares and the
// linear matcher's steps grow with the field and the separator, whatever
// ends the field (a match, a zero byte or the text's end) and however long
// the rest after it is. The fields are made of a piece on which the
// separator's candidates stand everywhere and fail: at each byte for the
// short one, far in for the long one, which goes to the linear matcher.
TEST_P(VectorWalk, FirstFieldWorkGrowsWithTheFieldAlone) {
  using namespace std::string_literals;
  struct Separator {
    const char* name;
    std::string sep, piece;
  };
  const Separator separators[] = {
      {"short", "abb", "ab"},
      {"long", Repeat("ba", 150), Repeat("ba", 149) + "bb"},
  };
  for (const Separator& s : separators) {
    for (size_t bytes : {100u, 20000u}) {
      const size_t pieces = bytes / s.piece.size() + 1;
      const std::string field = Repeat(s.piece, pieces);
      const std::string longRest = Repeat(s.piece, 16 * pieces);
      struct Ending {
        const char* name;
        std::string after;
      };
      const Ending endings[] = {
          {"the text's end", ""},
          {"a match", s.sep},
          {"a match before a long rest", s.sep + longRest},
          {"a zero byte", "\0"s},
          {"a zero byte before a long rest", "\0"s + longRest},
      };
      for (const Ending& e : endings) {
        SCOPED_TRACE(std::string(s.name) + " separator, field of " + std::to_string(field.size()) +
                     " bytes, ended by " + e.name);
        const support::Exact rest(field + e.after), sep(s.sep);
        fieldtext::seam::comparedBytes = 0;
        fieldtext::seam::linearSteps = 0;
        const fieldtext::LeadingField first = fieldtext::FirstField(rest.view(), sep.view());
        EXPECT_EQ(first.size, field.size());
        const size_t work = fieldtext::seam::comparedBytes + fieldtext::seam::linearSteps;
        EXPECT_LE(work, 12 * (field.size() + s.sep.size()));
      }
    }
  }
}

}  // namespace

// Each query factorises its separator at most once, however many linear
// searches it makes: the hand-over of a walk, the scalar level's long
// separators, and FirstField's windows, which double from 64 bytes to the
// whole text. A query without a linear search, or whose separator cannot
// fit, makes none.
TEST_P(VectorWalk, EachQueryFactorisesItsSeparatorAtMostOnce) {
  using fieldtext::seam::factorisations;
  std::vector<Hostile> inputs = HostileInputs();
  inputs.push_back({"(ab)* with (ab)*b", Repeat("ab", 10000), Repeat("ab", 150) + "b"});
  inputs.push_back({"(ab)* with abababab b", Repeat("ab", 10000), Repeat("ab", 4) + "b"});
  inputs.push_back({"a one-byte separator", Repeat("ab", 5000), "b"});
  inputs.push_back({"longer than the text", "abc", "abcd"});
  for (const Hostile& h : inputs) {
    const support::Exact text(h.text), sep(h.sep);
    const std::string_view t = text.view(), s = sep.view();
    const struct {
      const char* name;
      std::function<void()> query;
    } queries[] = {
        {"CountFields", [&] { fieldtext::CountFields(t, s); }},
        {"FieldStart", [&] { fieldtext::FieldStart(t, s, 1000); }},
        {"Field", [&] { fieldtext::Field(t, s, 2); }},
        {"FieldAtOffset", [&] { fieldtext::FieldAtOffset(t, s, static_cast<int32_t>(t.size())); }},
        {"FirstField", [&] { fieldtext::FirstField(t, s); }},
    };
    for (const auto& q : queries) {
      factorisations = 0;
      q.query();
      EXPECT_LE(factorisations, s.size() > 1 && s.size() <= t.size() ? 1u : 0u) << h.name << ": " << q.name;
    }
  }
}

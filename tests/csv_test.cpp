// The CSV core at every kernel level: the table of cases, with the text
// against a no-access page at its end and, from the position on, at its
// start; the loop over records and fields and every position of random
// texts against the plain reference; and the writer's quoting, which the
// reader gives back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fieldtext/csv.h"
#include "testsupport/bytes.h"
#include "testsupport/csvreference.h"
#include "testsupport/pageend.h"
#include "testsupport/suites.h"
#include "tests/csv_cases.h"

namespace {

using csvcases::Case;
using support::Show;

struct Answers {
  std::string field;
  int32_t nextField, nextRecord;
  bool operator==(const Answers& o) const {
    return field == o.field && nextField == o.nextField && nextRecord == o.nextRecord;
  }
};

std::ostream& operator<<(std::ostream& out, const Answers& a) {
  return out << "{" << Show(a.field) << ", " << a.nextField << ", " << a.nextRecord << "}";
}

// What the three reading methods answer, from the core, for the bytes `rest`
// that begin at offset `from` of the source.
Answers CoreAt(std::string_view rest, std::string_view sep, size_t from) {
  const fieldtext::CsvField f = fieldtext::ReadCsvField(rest, sep);
  std::string field(f.Size(), '\0');
  if (!field.empty()) fieldtext::CsvFieldText(rest, f, field.data());
  // Where Zo_CSVFieldAt takes the field's text from: the text itself, or the unquoted copy.
  const fieldtext::CsvPlace place = fieldtext::CsvFieldPlace(rest, sep);
  if (f.Contiguous()) {
    EXPECT_EQ(Show(field), Show(rest.substr(f.Start(), f.Size()))) << "a contiguous field";
    EXPECT_EQ(place.start, f.Start()) << "a contiguous field";
    EXPECT_EQ(place.size, f.Size()) << "a contiguous field";
  } else {
    EXPECT_EQ(place.start, SIZE_MAX) << "a field to unquote";
  }
  // The next field's start as Zo_NextCSVFieldtop reads it, and as the field read whole tells it.
  const size_t next = fieldtext::NextCsvField(rest, sep);
  EXPECT_EQ(next, f.ending == fieldtext::CsvEnd::kSeparator ? f.after : 0) << "the next field of the field read";
  const size_t record = fieldtext::NextCsvRecord(rest, sep);
  return {field, next ? static_cast<int32_t>(from + next + 1) : 0,
          record ? static_cast<int32_t>(from + record + 1) : 0};
}

Answers ReferenceAt(std::string_view source, std::string_view sep, int32_t position) {
  const reference::CsvAnswers a = reference::CsvAt(source.data(), source.size(), std::string(sep), position);
  return {a.field, a.nextField, a.nextRecord};
}

std::string Quote(std::string_view field, std::string_view sep) {
  const fieldtext::CsvQuoting q = fieldtext::PlanCsvQuote(field, sep);
  std::string out(q.size, '\0');
  if (!out.empty()) fieldtext::WriteCsvQuote(field, q, out.data());
  return out;
}

// Random texts made of the pieces that matter to the reader.
std::string RandomText(support::Random& random, std::string_view sep, size_t pieces, bool zeros) {
  static const char* const kPieces[] = {"\"",   "\"\"",     "\r",   "\n", "\r\n", "\x81", "\x9F",   "\xE0\"",
                                        "\xFC", "\x81\x40", "\x82", "a",  "b",    ":",    "\x83\\", "\x80"};
  std::string text;
  for (size_t i = 0; i < pieces; ++i) {
    const uint32_t pick = random.Below(std::size(kPieces) + 4);
    if (pick < std::size(kPieces)) {
      text += kPieces[pick];
    } else if (pick == std::size(kPieces) && zeros) {
      text += '\0';
    } else {
      text += sep;
    }
  }
  return text;
}

const char* const kSeparators[] = {",", "\t", "::", "\x81\x40", "\x82", "ab", "a:a"};

class CsvReader : public support::AtLevel<support::UseCsvLevels> {};
INSTANTIATE_TEST_SUITE_P(CSV, CsvReader, support::LevelsOf(support::CsvKernels()), support::LevelParamName);

TEST_P(CsvReader, AnswerTheCasesAgainstNoAccessPages) {
  for (const Case& c : csvcases::kCases) {
    SCOPED_TRACE(Show(c.source) + " with " + Show(c.sep) + " at " + std::to_string(c.position));
    const size_t from = static_cast<size_t>(c.position) - 1;
    const Answers want = {c.field, c.nextField, c.nextRecord};
    const support::PageEnd end(c.source);
    EXPECT_EQ(CoreAt(end.view().substr(from), c.sep, from), want) << "the text's end at a page's end";
    const support::PageStart start(std::string_view(c.source).substr(from));
    EXPECT_EQ(CoreAt(start.view(), c.sep, from), want) << "the position at a page's start";
    // The same bytes at the end of a long text, across blocks.
    const std::string padded = std::string(37, 'x') + "\n" + c.source;
    const support::PageEnd longer(padded);
    const size_t shift = 38;
    const Answers moved = CoreAt(longer.view().substr(from + shift), c.sep, from + shift);
    EXPECT_EQ(moved.field, c.field);
    EXPECT_EQ(moved.nextField, c.nextField ? c.nextField + int32_t{shift} : 0);
    EXPECT_EQ(moved.nextRecord, c.nextRecord ? c.nextRecord + int32_t{shift} : 0);
  }
}

TEST(CsvReference, AnswersTheCases) {
  for (const Case& c : csvcases::kCases)
    EXPECT_EQ(ReferenceAt(c.source, c.sep, c.position), (Answers{c.field, c.nextField, c.nextRecord}))
        << Show(c.source) << " with " << Show(c.sep) << " at " << c.position;
  for (const csvcases::QuoteCase& c : csvcases::kQuoteCases)
    EXPECT_EQ(Show(reference::CsvQuote(c.field, c.sep)), Show(c.quoted)) << Show(c.field) << " with " << Show(c.sep);
}

// Every position of random texts, the field and record starts that the loop
// passes among them.
TEST_P(CsvReader, AgreeWithTheReferenceAtEveryPositionOfRandomTexts) {
  support::Random random(2027);
  for (const char* sep : kSeparators) {
    for (int round = 0; round < 300; ++round) {
      const std::string source = RandomText(random, sep, random.Below(round < 250 ? 40 : 400), true);
      const support::PageEnd page(source);
      for (size_t from = 0; from <= source.size(); ++from) {
        const Answers want = ReferenceAt(source, sep, static_cast<int32_t>(from + 1));
        const Answers got = CoreAt(page.view().substr(from), sep, from);
        if (!(got == want)) {
          ADD_FAILURE() << Show(source) << " with " << Show(sep) << " at " << from + 1 << ": " << got
                        << ", the reference " << want;
          return;
        }
      }
    }
  }
}

// The loop of the guides over records and fields: it visits what the
// reference visits and always ends.
TEST_P(CsvReader, LoopOverRecordsAndFieldsAgreesWithTheReference) {
  support::Random random(31);
  for (const char* sep : kSeparators) {
    for (int round = 0; round < 200; ++round) {
      const std::string source = RandomText(random, sep, random.Below(600), round % 2 == 0);
      const support::PageEnd page(source);
      std::vector<std::string> got, want;
      for (int32_t rec = source.empty() ? 0 : 1; rec > 0;) {
        for (int32_t pos = rec; pos > 0;) {
          const Answers core = CoreAt(page.view().substr(pos - 1), sep, pos - 1);
          const Answers ref = ReferenceAt(source, sep, pos);
          got.push_back(core.field);
          want.push_back(ref.field);
          ASSERT_EQ(core.nextField, ref.nextField) << Show(source) << " at " << pos;
          ASSERT_TRUE(core.nextField == 0 || core.nextField > pos);
          pos = ref.nextField;
        }
        const int32_t next = CoreAt(page.view().substr(rec - 1), sep, rec - 1).nextRecord;
        ASSERT_TRUE(next == 0 || next > rec);
        ASSERT_EQ(next, ReferenceAt(source, sep, rec).nextRecord) << Show(source);
        got.push_back("<record end>");
        want.push_back("<record end>");
        rec = next;
      }
      ASSERT_EQ(got, want) << Show(source) << " with " << Show(sep);
    }
  }
}

// The end of a record whose quoted fields are found from the count of the
// quotes, and of records where a quote is text, with each byte of them at
// every place in a block: the record begins with empty fields.
TEST_P(CsvReader, FindTheRecordsEndWhereverTheBlocksDivideIt) {
  const std::string records[] = {
      "\"a\",b\nc",
      "\"a\"\r\nb",
      "\"a\"\"\"\nb",
      "\"a\"\"b\",\"\"\nc",
      "\"a\nb\",\"\r\"\rc",
      "\"a\",\n",
      "\"a\"\r",
      "\"a\"",
      "\"a\"\"",
      "\"a\"\0\nb",
      "\"a\0\"\nb",
      "\"a\"b\nc\"\nd",
      "a\"b\nc\"\nd",
      "a\"\",\"b\nc\"\nd",
      "\"\x81\"\nx\"\ny",
      "\x81\"\nx\"\ny",
      "\x81,\"\nx\"\ny",
      "\"a\" ,\"b\nc\"\n",
      "\"a\"\"\",\nb",
      "\"a\r\n",
      "a\x81\nb\nc",
      "\"a\"\x81\r\nb",
  };
  for (const std::string& record : records) {
    for (size_t k = 0; k <= 40; ++k) {
      const std::string source = std::string(k, ',') + record;
      const support::PageEnd page(source);
      EXPECT_EQ(CoreAt(page.view(), ",", 0).nextRecord, ReferenceAt(source, ",", 1).nextRecord) << Show(source);
    }
  }
}

// The runs of text between doubled quotes, and after the closing quote, of
// every length up to past the longest that is copied in moves of its own.
TEST_P(CsvReader, UnquoteRunsOfEveryLength) {
  for (size_t n = 1; n <= 70; ++n) {
    std::string run;
    for (size_t i = 0; i < n; ++i) run += static_cast<char>('a' + i % 26);
    const std::string source = "\"" + run + "\"\"" + run + "\"\"\"" + run + "\"" + run + ",x";
    const support::PageEnd page(source);
    EXPECT_EQ(Show(CoreAt(page.view(), ",", 0).field), Show(run + "\"" + run + "\"" + run + "\"" + run)) << n;
  }
}

TEST_P(CsvReader, QuotingAgreesWithTheCasesAndTheReference) {
  for (const csvcases::QuoteCase& c : csvcases::kQuoteCases) {
    if (!reference::CsvSeparatorOk(c.sep)) continue;  // the method refuses these before the core
    const std::string_view field = std::string_view(c.field).substr(0, c.field.find('\0'));
    EXPECT_EQ(Show(Quote(field, c.sep)), Show(c.quoted)) << Show(c.field) << " with " << Show(c.sep);
  }
}

// Reading a field as the writer writes it gives the field back, for every
// field without a zero byte.
TEST_P(CsvReader, ReadingWhatTheWriterWritesGivesTheFieldBack) {
  support::Random random(7);
  for (const char* sep : kSeparators) {
    for (int round = 0; round < 1000; ++round) {
      const std::string field = RandomText(random, sep, random.Below(round < 900 ? 20 : 300), false);
      const std::string quoted = Quote(field, sep);
      ASSERT_EQ(Show(quoted), Show(reference::CsvQuote(field, sep))) << Show(field) << " with " << Show(sep);
      const support::PageEnd page(quoted);
      const fieldtext::CsvField read = fieldtext::ReadCsvField(page.view(), sep);
      ASSERT_EQ(CoreAt(page.view(), sep, 0).field, field) << Show(field) << " as " << Show(quoted);
      ASSERT_EQ(read.ending, fieldtext::CsvEnd::kText) << Show(field) << " as " << Show(quoted);
    }
  }
}

}  // namespace

namespace {

// A next start that would pass INT32_MAX is none.
TEST(CsvPositions, AnswerZeroWherePositionsPassTheIntegerRange) {
  constexpr size_t kMax = INT32_MAX;
  const struct {
    size_t from, next;
    int32_t position;
  } cases[] = {
      {0, 0, 0},        {0, 1, 2},        {9, 3, 13},       {kMax - 2, 1, INT32_MAX},
      {kMax - 2, 2, 0}, {kMax - 1, 1, 0}, {kMax, 1, 0},     {1, kMax - 2, INT32_MAX},
      {1, kMax - 1, 0}, {0, SIZE_MAX, 0}, {SIZE_MAX, 1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fieldtext::CsvPosition(c.from, c.next), c.position) << c.from << " + " << c.next;
}

}  // namespace

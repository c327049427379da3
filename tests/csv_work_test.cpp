// The CSV reader's work, counted (the COUNT_WALK seam), at every kernel
// level: one call's work is linear in its field (NextCsvRecord's in its
// record) and the separator, and none in the rest of the text, which here is
// 1 MiB of the bytes that would cost most to read on through.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "fieldtext/csv.h"
#include "fieldtext/csvscan.h"
#include "fieldtext/seam.h"
#include "testsupport/bytes.h"
#include "testsupport/pageend.h"
#include "testsupport/suites.h"

#if !defined(PLUGINS_SEAM_COUNT_WALK)
#error "csv_work_test needs the core that counts the reader's work (fieldtext_core_counted)"
#endif

namespace {

using support::Repeat;

size_t Work() { return fieldtext::seam::workedBytes + fieldtext::seam::comparedBytes; }
void ResetWork() { fieldtext::seam::workedBytes = fieldtext::seam::comparedBytes = 0; }

// A field of about n bytes made of `piece`, as `make` lays it out, then the
// rest of the text.
struct Shape {
  const char* name;
  std::string sep;
  std::string (*make)(size_t n);
  bool record;  // the call is NextCsvRecord, over a record of about n bytes
};

const Shape kShapes[] = {
    {"plain", ",", [](size_t n) { return std::string(n, 'x') + ","; }, false},
    {"double-byte", ",", [](size_t n) { return Repeat("\x81,", n / 2) + ","; }, false},
    {"doubled quotes", ",", [](size_t n) { return "\"" + Repeat("\"\"", n / 2) + "\","; }, false},
    {"quoted separators and line ends", ",", [](size_t n) { return "\"" + Repeat(",\r\n", n / 3) + "\"\n"; }, false},
    {"bytes after the closing quote", ",", [](size_t n) { return "\"a\"" + Repeat("b\"", n / 2) + ","; }, false},
    {"near separators", "::", [](size_t n) { return Repeat(":x", n / 2) + "::"; }, false},
    {"near long separators", "aaaaaaab", [](size_t n) { return std::string(n, 'a') + "aaaaaaab"; }, false},
    {"a line end before a long separator", "::", [](size_t n) { return Repeat(":x", n / 2) + "\n"; }, false},
    {"a quoted field before a long separator", "::", [](size_t n) { return "\"" + Repeat("::\"\"", n / 4) + "\"::"; },
     false},
    {"a record of many fields", ",", [](size_t n) { return Repeat("a,", n / 2) + "\r\n"; }, true},
    {"a record of many quoted fields", ",", [](size_t n) { return Repeat("\"\"\"\",", n / 5) + "\n"; }, true},
    {"a record of quoted fields, then a quote that is text", ",",
     [](size_t n) { return Repeat("\"a\",", n / 4) + "x\"\n"; }, true},
    {"a record of near separators", "::", [](size_t n) { return Repeat(":a::", n / 4) + "\n"; }, true},
};

// What lies after the field: separators, quotes and line ends that a reader
// going on would have to look at, and no zero byte.
std::string Rest(const std::string& sep) {
  return Repeat(sep + "\"x\"\r\n:a" + sep, (1u << 20) / (sep.size() * 2 + 7));
}

class CsvWork : public support::AtLevel<support::UseCsvLevels> {};
INSTANTIATE_TEST_SUITE_P(CSV, CsvWork, support::LevelsOf(support::CsvKernels()), support::LevelParamName);

TEST_P(CsvWork, OneCallIsLinearInItsFieldOrRecord) {
  for (const Shape& shape : kShapes) {
    for (size_t n : {0u, 10u, 100u, 1000u, 10000u, 100000u}) {
      SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(n) + " bytes");
      const std::string field = shape.make(n);
      const support::Exact text(field + Rest(shape.sep));
      ResetWork();
      if (shape.record) {
        EXPECT_EQ(fieldtext::NextCsvRecord(text.view(), shape.sep), field.size());
      } else {
        const fieldtext::CsvField f = fieldtext::ReadCsvField(text.view(), shape.sep);
        EXPECT_EQ(f.after, field.size());
        std::string out(f.Size(), '\0');
        fieldtext::CsvFieldText(text.view(), f, out.data());
      }
      // A constant times the field's bytes and the separator's length, and
      // a few blocks: a block at least for each field of a record, and the
      // scanner's windows (each linear in its bytes, and each twice the
      // last) for a longer separator.
      EXPECT_LE(Work(), 32 * (field.size() + shape.sep.size()) + 256);
    }
  }
}

// A record whose quotes all open, close or double quoted fields is read in
// one pass from its start to its end, wherever the blocks divide it: its
// end found from the quotes, never read again field by field.
TEST_P(CsvWork, ARecordOfQuotedFieldsIsReadOnce) {
  const std::string record = "\"a\"\"b\",\"c\nd\",\"\",e,\"\x81\"\",\"f\"\r\n";
  for (size_t k = 0; k <= 40; ++k) {
    const std::string fields = std::string(k, ',') + record;
    const support::Exact text(fields + Rest(","));
    ResetWork();
    EXPECT_EQ(fieldtext::NextCsvRecord(text.view(), ","), fields.size()) << k;
    EXPECT_LE(Work(), (fields.size() - 1) / 32 * 32 + 32) << k << " empty fields first";
  }
}

}  // namespace

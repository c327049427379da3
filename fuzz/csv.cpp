// Fuzz target: the three CSV reading methods (Zo_CSVFieldAt,
// Zo_NextCSVFieldtop and Zo_NextCSVRecordtop) and the loop over every record
// and field, against the CSV reference; and the writer's form of the text,
// read back. The integer argument picks the offset, taken modulo the text's
// length + 1. Each offset is also tried in a record that holds the text, a
// zero byte and the text again, before the zero byte and past it.
#include <string>

#include "fieldtext/csv.h"
#include "fuzz/fuzz.h"
#include "testsupport/csvreference.h"

namespace {

// The three answers from the core, for the bytes of `record` from `offset`.
void CheckFrom(const fuzz::FieldCase& c, const support::Exact& record, size_t offset) {
  const std::string_view sep = c.sep.view();
  const int32_t position = static_cast<int32_t>(offset + 1);
  const reference::CsvAnswers want = reference::CsvAt(record.data(), record.size(), c.in.separator, position);
  const std::string_view rest = record.view().substr(offset);
  // As the methods take them: the field's text where it stands when it stands
  // there as it is, else unquoted; the next field's start by its own kernel.
  const fieldtext::CsvPlace place = fieldtext::CsvFieldPlace(rest, sep);
  std::string field;
  if (place.start != SIZE_MAX) {
    field.assign(rest.substr(place.start, place.size));
  } else {
    const fieldtext::CsvField f = fieldtext::ReadCsvField(rest, sep);
    field.assign(f.Size(), '\0');
    if (!field.empty()) fieldtext::CsvFieldText(rest, f, field.data());
  }
  fuzz::CheckBytes("Zo_CSVFieldAt", c.input, want.field, field);
  fuzz::CheckEqual("Zo_NextCSVFieldtop", c.input, want.nextField,
                   fieldtext::CsvPosition(offset, fieldtext::NextCsvField(rest, sep)));
  fuzz::CheckEqual("Zo_NextCSVRecordtop", c.input, want.nextRecord,
                   fieldtext::CsvPosition(offset, fieldtext::NextCsvRecord(rest, sep)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::FieldCase c(data, size);
  // The methods answer a refused separator without the core.
  if (!reference::CsvSeparatorOk(c.in.separator)) return 0;
  const size_t length = c.in.source.size();
  const size_t offset = static_cast<uint32_t>(c.in.number) % (length + 1);
  const support::Exact twice(c.in.source + '\0' + c.in.source);
  const std::string quoted = reference::CsvQuote(c.in.source, c.in.separator);

  fuzz::ForEachLevel(support::CsvKernels(), [&] {
    CheckFrom(c, c.text, offset);
    CheckFrom(c, twice, offset);
    CheckFrom(c, twice, length + 1 + offset);
    // The loop over records and fields, from the text's start, against one
    // pass of the reference over the same fields (the text has no zero byte).
    const std::string_view u = c.text.view(), sep = c.sep.view();
    for (size_t rec = 0, at = 0; length > 0;) {
      const reference::CsvRead want = reference::CsvReadField(u, c.in.separator, at);
      const std::string_view rest = u.substr(at);
      const fieldtext::CsvField f = fieldtext::ReadCsvField(rest, sep);
      std::string field(f.Size(), '\0');
      if (!field.empty()) fieldtext::CsvFieldText(rest, f, field.data());
      fuzz::CheckBytes("the loop's field", c.input, want.text, field);
      const bool separated = want.stop == reference::CsvStop::kSeparator;
      fuzz::CheckEqual("the loop's next field", c.input, separated ? static_cast<long long>(want.after) : -1,
                       f.ending == fieldtext::CsvEnd::kSeparator ? static_cast<long long>(at + f.after) : -1);
      if (separated) {
        at = want.after;
        continue;
      }
      const size_t next = want.stop == reference::CsvStop::kRecord && want.after < length ? want.after : 0;
      const size_t got = fieldtext::NextCsvRecord(u.substr(rec), sep);
      fuzz::CheckEqual("the loop's next record", c.input, static_cast<long long>(next),
                       got ? static_cast<long long>(rec + got) : 0);
      if (next == 0) break;
      rec = at = next;
    }
    // The writer's form, read back.
    const fieldtext::CsvQuoting q = fieldtext::PlanCsvQuote(c.text.view(), c.sep.view());
    std::string written(q.size, '\0');
    if (!written.empty()) fieldtext::WriteCsvQuote(c.text.view(), q, written.data());
    fuzz::CheckBytes("Zo_CSVQuote", c.input, quoted, written);
    const support::Exact form(written);
    const fieldtext::CsvField back = fieldtext::ReadCsvField(form.view(), c.sep.view());
    std::string field(back.Size(), '\0');
    if (!field.empty()) fieldtext::CsvFieldText(form.view(), back, field.data());
    fuzz::CheckBytes("the written form read back", c.input, c.in.source, field);
  });
  return 0;
}

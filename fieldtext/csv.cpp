// The quoted-CSV reader's portable level, the choice of its kernels, and the
// parts that build on them: the record's end and the writer's quoting.
#include "fieldtext/csv.h"

#include <cstdint>
#include <cstring>

#include "fieldtext/csvscan.h"
#include "fieldtext/kernels.h"
#include "fieldtext/plan.h"

namespace fieldtext {
namespace {

// The masks of 32 bytes, a byte at a time.
struct PortableMasks {
  char stop;
  void operator()(const char* p, csvscan::Block& m) const {
    m = {0, 0, 0, 0, 0};
    for (uint32_t i = 0; i < csvscan::kBlock; ++i) {
      const char c = p[i];
      const uint32_t bit = 1u << i;
      if (IsLeadByte(static_cast<unsigned char>(c))) m.lead |= bit;
      if (c == '"') m.quote |= bit;
      if (c == '\r' || c == '\n' || c == stop) m.stop |= bit;
      if (c == '\r' || c == '\n') m.line |= bit;
      if (c == '\0') m.zero |= bit;
    }
  }
};

CsvField ReadPortable(std::string_view text, std::string_view sep) {
  return csvscan::Read(text, sep, PortableMasks{csvscan::StopByte(sep)});
}

void UnquotePortable(std::string_view text, const CsvField& field, char* out) {
  csvscan::Unquote(text, field, out, PortableMasks{'"'});
}

CsvPlace PlacePortable(std::string_view text, std::string_view sep) {
  return csvscan::FieldPlace(text, sep, PortableMasks{csvscan::StopByte(sep)});
}

size_t NextFieldPortable(std::string_view text, std::string_view sep) {
  return csvscan::NextField(text, sep, PortableMasks{csvscan::StopByte(sep)});
}

size_t NextRecordPortable(std::string_view text, std::string_view sep) {
  return csvscan::NextRecord(text, sep, PortableMasks{csvscan::StopByte(sep)});
}

// The rows of each level, indexed by simd::Level, up to the last level with
// a row of its own (a level above runs that row).
constexpr CsvKernels kByLevel[] = {
    {ReadPortable, UnquotePortable, PlacePortable, NextFieldPortable, NextRecordPortable},
#if SIMD_X86
    {ReadCsvFieldSse2, UnquoteCsvFieldSse2, CsvFieldPlaceSse2, NextCsvFieldSse2, NextCsvRecordSse2},
    // SSSE3: nothing of its own
    {ReadCsvFieldSse2, UnquoteCsvFieldSse2, CsvFieldPlaceSse2, NextCsvFieldSse2, NextCsvRecordSse2},
    {ReadCsvFieldAvx2, UnquoteCsvFieldAvx2, CsvFieldPlaceAvx2, NextCsvFieldAvx2, NextCsvRecordAvx2},
#endif
};

SIMD_CONSTINIT simd::KernelChoice choice(kByLevel);

const CsvKernels& Active() { return choice.Active(); }

}  // namespace

const CsvKernels& CsvKernelsOf(simd::Level level) { return choice.Row(level); }

bool UseCsvLevel(simd::Level level) { return choice.Use(level); }

CsvField ReadCsvField(std::string_view text, std::string_view sep) { return Active().read(text, sep); }

void CsvFieldText(std::string_view text, const CsvField& field, char* out) { Active().unquote(text, field, out); }

CsvPlace CsvFieldPlace(std::string_view text, std::string_view sep) { return Active().place(text, sep); }

size_t NextCsvField(std::string_view text, std::string_view sep) { return Active().nextField(text, sep); }

size_t NextCsvRecord(std::string_view text, std::string_view sep) { return Active().nextRecord(text, sep); }

CsvQuoting PlanCsvQuote(std::string_view field, std::string_view sep) {
  CsvQuoting q = {false, 0, false, field.size()};
  bool special = false;
  for (size_t i = 0; i < field.size();) {
    const unsigned char c = static_cast<unsigned char>(field[i]);
    if (c == '"') ++q.quotes;
    special = special || c == '"' || c == '\r' || c == '\n';
    if (IsLeadByte(c)) {
      q.loneLead = i + 1 == field.size();
      i += 2;
    } else {
      ++i;
    }
  }
  // The scanner's first match is the first place where the separator stands
  // at a character start.
  if (!special) special = ActiveKernels().find(field, SeparatorPlan(sep, field.size()), 0, field.size(), 1).count != 0;
  if (!special) {
    q.loneLead = false;
    return q;
  }
  q.quoted = true;
  const size_t quotes = q.loneLead ? 1 : 2;
  q.size = field.size() <= SIZE_MAX - quotes - q.quotes ? field.size() + quotes + q.quotes : SIZE_MAX;
  return q;
}

void WriteCsvQuote(std::string_view field, const CsvQuoting& q, char* out) {
  if (!q.quoted) {
    std::memcpy(out, field.data(), field.size());
    return;
  }
  *out++ = '"';
  for (size_t i = 0; i < field.size();) {
    const char c = field[i];
    if (c == '"') *out++ = '"';
    if (IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < field.size()) {
      *out++ = c;
      *out++ = field[i + 1];
      i += 2;
    } else {
      *out++ = c;
      ++i;
    }
  }
  if (!q.loneLead) *out = '"';
}

}  // namespace fieldtext

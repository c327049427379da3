// The thirteen global methods of fieldtext and their registration.
//
// The five field methods that count from the text's start read their source
// and then their separator through the host as zero-terminated texts, hand
// them to the scanner and turn the answer into the host's terms: 1-based
// positions, signed 32-bit integers, and new host strings. An empty text, or
// one the host does not give, makes the method answer 0 or the empty string
// at once. The two that start at a position read their texts straight from
// the host's string records, so that a call never measures the text before
// the position it is given. The four CSV methods read their texts the same
// way and leave the reading and quoting to the CSV core (csv.h).
#include <cstring>
#include <limits>
#include <string_view>

#include "fieldtext/csv.h"
#include "fieldtext/fields.h"
#include "fieldtext/kernels.h"
#include "fieldtext/methods.h"
#include "host/block.h"
#include "host/plugin.h"

namespace fieldtext {
namespace {

using host::HostString;

// The text of a host string, up to its first zero byte; empty when the host
// gives no address.
std::string_view Text(HostString s) {
  const char* text = host::StringGetCString(s);
  return text ? std::string_view(text, TextLength(text)) : std::string_view();
}

// A count or 1-based position as the host's integer; clipped to INT32_MAX,
// which only a text of 2 GiB or more could exceed.
int32_t ToInteger(size_t value) {
  constexpr size_t kMax = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value < kMax ? value : kMax);
}

int32_t HOST_CALL GetFontIDMethod(HostString) { return 0; }

HostString HOST_CALL MakeStyleMethod(int32_t, HostString, int32_t, int32_t, int32_t) { return host::EmptyString(); }

HostString HOST_CALL NthFieldMethod(HostString source, HostString separator, int32_t fieldNumber) {
  std::string_view text = Text(source), sep = Text(separator);
  if (text.empty() || sep.empty() || fieldNumber <= 0) return host::EmptyString();
  // The host copies the field's bytes straight out of the source text, which
  // stays readable for the whole call.
  std::string_view field = Field(text, sep, static_cast<size_t>(fieldNumber));
  if (field.empty() || field.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    return host::REALBuildString(nullptr, 0);
  return host::REALBuildString(field.data(), static_cast<int32_t>(field.size()));
}

// The source is counted as it is measured: a long text is read once.
int32_t HOST_CALL CountFieldsMethod(HostString source, HostString separator) {
  const char* text = host::StringGetCString(source);
  std::string_view sep = Text(separator);
  if (!text || *text == '\0' || sep.empty()) return 0;
  return ToInteger(CountFieldsToZero(text, sep));
}

int32_t HOST_CALL FieldtopMethod(HostString source, HostString separator, int32_t point) {
  std::string_view text = Text(source), sep = Text(separator);
  if (text.empty() || sep.empty()) return 0;
  return ToInteger(FieldAtOffset(text, sep, point).start + 1);
}

int32_t HOST_CALL NthFieldtopMethod(HostString source, HostString separator, int32_t fieldNumber) {
  std::string_view text = Text(source), sep = Text(separator);
  if (text.empty() || sep.empty() || fieldNumber <= 0) return 0;
  return ToInteger(FieldStart(text, sep, static_cast<size_t>(fieldNumber)) + 1);
}

// The third argument is declared as a field number but is an offset limit,
// exactly like Point of Zo_Fieldtop.
int32_t HOST_CALL FieldnumberMethod(HostString source, HostString separator, int32_t limit) {
  std::string_view text = Text(source), sep = Text(separator);
  if (text.empty() || sep.empty()) return 0;
  return ToInteger(FieldAtOffset(text, sep, limit).number);
}

// The bytes of a host string as its record gives them, zero bytes and all; a
// length below 1 reads as the empty text.
std::string_view RecordBytes(HostString s) {
  const int32_t n = host::HostStringLength(s);
  return n > 0 ? std::string_view(host::HostStringText(s), static_cast<size_t>(n)) : std::string_view();
}

// The first field of the source read from the 1-based `position` on, as a
// text of its own up to its first zero byte or the record's end, and where
// that field begins in the source (`from`, 0-based). None when the separator
// is empty or the position lies outside 1 to the length + 1.
struct FromPosition {
  bool found;
  size_t from;
  const char* bytes;
  LeadingField field;
};

FromPosition FieldFromPosition(HostString source, HostString separator, int32_t position) {
  const std::string_view text = RecordBytes(source), sepBytes = RecordBytes(separator);
  size_t sepSize = 0;  // up to its first zero byte, byte by byte: most are a byte or two
  while (sepSize < sepBytes.size() && sepBytes[sepSize] != '\0') ++sepSize;
  const std::string_view sep(sepBytes.data(), sepSize);
  if (sep.empty() || position < 1 || static_cast<size_t>(position) - 1 > text.size())
    return {false, 0, nullptr, {0, 0}};
  const size_t from = static_cast<size_t>(position) - 1;
  const std::string_view rest(text.data() + from, text.size() - from);
  return {true, from, rest.data(), FirstField(rest, sep)};
}

HostString HOST_CALL FieldAtMethod(HostString source, HostString separator, int32_t position) {
  const FromPosition at = FieldFromPosition(source, separator, position);
  if (!at.found) return host::EmptyString();
  if (at.field.size == 0) return host::REALBuildString(nullptr, 0);
  return host::REALBuildString(at.bytes, ToInteger(at.field.size));
}

// 0 when the field at the position is the last one, and when the next field
// would begin past INT32_MAX, where no position can name it: so each answer
// lies past the position it was given, and a loop by position ends.
int32_t HOST_CALL NextFieldtopMethod(HostString source, HostString separator, int32_t position) {
  const FromPosition at = FieldFromPosition(source, separator, position);
  if (!at.found || at.field.next == 0) return 0;
  const size_t next = at.from + at.field.next + 1;
  return next <= static_cast<size_t>(std::numeric_limits<int32_t>::max()) ? static_cast<int32_t>(next) : 0;
}

// The bytes of a host string up to its first zero byte.
std::string_view RecordText(HostString s) {
  const std::string_view bytes = RecordBytes(s);
  size_t n = 0;  // byte by byte: a separator is a byte or two
  while (n < bytes.size() && bytes[n] != '\0') ++n;
  return std::string_view(bytes.data(), n);
}

// The source's bytes from the 1-based `position` on, to the record's end, and
// the separator; none when the separator is refused (csv.h) or the position
// lies outside 1 to the length + 1.
struct CsvFrom {
  bool found;
  size_t from;
  std::string_view rest, sep;
};

__attribute__((always_inline)) inline CsvFrom CsvFromPosition(HostString source, HostString separator,
                                                              int32_t position) {
  const std::string_view sep = RecordText(separator);
  const int32_t length = host::HostStringLength(source);
  const size_t size = length > 0 ? static_cast<size_t>(length) : 0;
  if (position < 1 || static_cast<size_t>(position) - 1 > size || !CsvSeparatorUsable(sep)) return {false, 0, {}, {}};
  const size_t from = static_cast<size_t>(position) - 1;
  return {true, from, std::string_view(host::HostStringText(source) + from, size - from), sep};
}

// Results up to this size are built on the stack; well below a page, so that
// the frame needs no probing of the stack.
constexpr size_t kShortResult = 2048;

// Makes the result string from `size` bytes that fill(block) writes: on the
// stack when they are few, else in one block of that size, released after.
// The empty string when the block cannot be had or the host cannot count
// that many bytes.
template <class Fill>
__attribute__((noinline)) HostString BuildOnStack(size_t size, Fill fill) {
  char block[kShortResult];
  fill(block);
  return host::REALBuildString(block, static_cast<int32_t>(size));
}

template <class Fill>
HostString BuildResult(size_t size, Fill fill) {
  if (size == 0) return host::REALBuildString(nullptr, 0);
  if (size <= kShortResult) return BuildOnStack(size, fill);
  if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return host::EmptyString();
  char* block = static_cast<char*>(host::AllocateBlock(size));
  if (!block) return host::EmptyString();
  fill(block);
  const HostString result = host::REALBuildString(block, static_cast<int32_t>(size));
  host::ReleaseBlock(block);
  return result;
}

HostString HOST_CALL CSVFieldAtMethod(HostString source, HostString separator, int32_t position) {
  const CsvFrom at = CsvFromPosition(source, separator, position);
  if (!at.found) return host::EmptyString();
  // A field whose text stands in the source as it is goes to the host from there.
  const CsvPlace place = CsvFieldPlace(at.rest, at.sep);
  if (place.start != SIZE_MAX)
    return place.size ? host::REALBuildString(at.rest.data() + place.start, ToInteger(place.size))
                      : host::REALBuildString(nullptr, 0);
  const CsvField field = ReadCsvField(at.rest, at.sep);
  return BuildResult(field.Size(), [&](char* block) { CsvFieldText(at.rest, field, block); });
}

// 0 when the field at the position ends its record or the text.
int32_t HOST_CALL NextCSVFieldtopMethod(HostString source, HostString separator, int32_t position) {
  const CsvFrom at = CsvFromPosition(source, separator, position);
  if (!at.found) return 0;
  return CsvPosition(at.from, NextCsvField(at.rest, at.sep));
}

// 0 when the record at the position is the text's last.
int32_t HOST_CALL NextCSVRecordtopMethod(HostString source, HostString separator, int32_t position) {
  const CsvFrom at = CsvFromPosition(source, separator, position);
  if (!at.found) return 0;
  return CsvPosition(at.from, NextCsvRecord(at.rest, at.sep));
}

HostString HOST_CALL CSVQuoteMethod(HostString fieldText, HostString separator) {
  const std::string_view sep = RecordText(separator), bytes = RecordBytes(fieldText);
  if (!CsvSeparatorUsable(sep)) return host::EmptyString();
  const void* zero = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0, bytes.size());
  const std::string_view field(
      bytes.data(), zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes.data()) : bytes.size());
  const CsvQuoting quoting = PlanCsvQuote(field, sep);
  if (!quoting.quoted)
    return field.empty() ? host::REALBuildString(nullptr, 0)
                         : host::REALBuildString(field.data(), ToInteger(field.size()));
  return BuildResult(quoting.size, [&](char* block) { WriteCsvQuote(field, quoting, block); });
}

}  // namespace

// The method records, in registration order. They are constant data that the
// host keeps the addresses of.
const host::MethodDefinition MethodTable[13] = {
    HOST_METHOD("Zo_GetFontID(Font as String) as Integer", GetFontIDMethod),
    HOST_METHOD(
        "Zo_MakeStyle(Start As Integer, Font As String, Face As Integer, Size As Integer, Col As Color) As String",
        MakeStyleMethod),
    HOST_METHOD("Zo_NthField(source As String, separator As String, fieldNumber As Integer) as String", NthFieldMethod),
    HOST_METHOD("Zo_CountFields(source As String, separator As String) as Integer", CountFieldsMethod),
    HOST_METHOD("Zo_Fieldtop(source As String, separator As String, Point as Integer) as Integer", FieldtopMethod),
    HOST_METHOD("Zo_NthFieldtop(source As String, separator As String, fieldNumber as Integer) as Integer",
                NthFieldtopMethod),
    HOST_METHOD("Zo_Fieldnumber(source As String, separator As String, fieldNumber as Integer) as Integer",
                FieldnumberMethod),
    HOST_METHOD("Zo_FieldAt(source As String, separator As String, position As Integer) as String", FieldAtMethod),
    HOST_METHOD("Zo_NextFieldtop(source As String, separator As String, position As Integer) as Integer",
                NextFieldtopMethod),
    HOST_METHOD("Zo_CSVFieldAt(source As String, separator As String, position As Integer) as String",
                CSVFieldAtMethod),
    HOST_METHOD("Zo_NextCSVFieldtop(source As String, separator As String, position As Integer) as Integer",
                NextCSVFieldtopMethod),
    HOST_METHOD("Zo_NextCSVRecordtop(source As String, separator As String, position As Integer) as Integer",
                NextCSVRecordtopMethod),
    HOST_METHOD("Zo_CSVQuote(field As String, separator As String) as String", CSVQuoteMethod),
};

}  // namespace fieldtext

// Offers every row of the table.
void host::RegisterPluginMethods() {
  for (const MethodDefinition& row : fieldtext::MethodTable) PluginRegisterMethod(&row);
}

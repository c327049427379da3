// The nine global methods of fieldtext and their registration.
//
// The five field methods that count from the text's start read their source
// and then their separator through the host as zero-terminated texts, hand
// them to the scanner and turn the answer into the host's terms: 1-based
// positions, signed 32-bit integers, and new host strings. An empty text, or
// one the host does not give, makes the method answer 0 or the empty string
// at once. The two that start at a position read their texts straight from
// the host's string records, so that a call never measures the text before
// the position it is given.
#include <limits>
#include <string_view>

#include "fieldtext/fields.h"
#include "fieldtext/kernels.h"
#include "fieldtext/methods.h"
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

// 0 when the field at the position is the last one.
int32_t HOST_CALL NextFieldtopMethod(HostString source, HostString separator, int32_t position) {
  const FromPosition at = FieldFromPosition(source, separator, position);
  if (!at.found || at.field.next == 0) return 0;
  return ToInteger(at.from + at.field.next + 1);
}

}  // namespace

// The method records, in registration order. They are constant data that the
// host keeps the addresses of.
const host::MethodDefinition MethodTable[9] = {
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
};

}  // namespace fieldtext

// Offers every row of the table.
void host::RegisterPluginMethods() {
  for (const MethodDefinition& row : fieldtext::MethodTable) PluginRegisterMethod(&row);
}

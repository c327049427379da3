// The seven global methods of fieldtext and their registration.
//
// Each field method reads its source and then its separator through the host
// as zero-terminated texts, hands them to the scanner and turns the answer
// into the host's terms: 1-based positions, signed 32-bit integers, and new
// host strings. An empty text, or one the host does not give, makes the
// method answer 0 or the empty string at once.
#include <limits>
#include <string_view>

#include "fieldtext/fields.h"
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

}  // namespace

// The method records, in registration order. They are constant data that the
// host keeps the addresses of.
const host::MethodDefinition MethodTable[7] = {
    HOST_METHOD("Zo_GetFontID(Font as String) as Integer", GetFontIDMethod),
    HOST_METHOD("Zo_MakeStyle(Start As Integer, Font As String, Face As Integer, Size As Integer, Col As Color) As String",
                MakeStyleMethod),
    HOST_METHOD("Zo_NthField(source As String, separator As String, fieldNumber As Integer) as String", NthFieldMethod),
    HOST_METHOD("Zo_CountFields(source As String, separator As String) as Integer", CountFieldsMethod),
    HOST_METHOD("Zo_Fieldtop(source As String, separator As String, Point as Integer) as Integer", FieldtopMethod),
    HOST_METHOD("Zo_NthFieldtop(source As String, separator As String, fieldNumber as Integer) as Integer",
                NthFieldtopMethod),
    HOST_METHOD("Zo_Fieldnumber(source As String, separator As String, fieldNumber as Integer) as Integer",
                FieldnumberMethod),
};

}  // namespace fieldtext

// Offers every row of the table.
void host::RegisterPluginMethods() {
  for (const MethodDefinition& row : fieldtext::MethodTable) PluginRegisterMethod(&row);
}

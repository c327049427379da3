// The double-byte field scanner: bytes in, offsets and counts out. It knows
// nothing of the host.
//
// A text is split into fields by a separator. The scan walks forward from
// offset 0; at each step it first tests for the separator, and failing that
// steps over one character: two bytes when the byte is a lead byte
// (0x81-0x9F, 0xE0-0xFC), else one. A lead byte that is the text's last byte
// counts as a single byte. Matches never overlap and are found left to right.
//
// The field functions take a non-empty text and a non-empty separator;
// neither holds a zero byte (the text ends at its first zero byte, which the
// caller has already cut off). Offsets are 0-based; field numbers are
// 1-based. Each plans the separator once (plan.h) and walks the text with
// the kernels in use (kernels.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fieldtext {

// The number of fields: one more than the number of matches.
size_t CountFields(std::string_view text, std::string_view sep);

// The same of a zero-terminated text, which is measured as it is counted:
// CountFields(std::string_view(text, TextLength(text)), sep) (kernels.h).
size_t CountFieldsToZero(const char* text, std::string_view sep);

// Offset where field `n` begins; text.size() when the text has fewer fields.
// n must be at least 1.
size_t FieldStart(std::string_view text, std::string_view sep, size_t n);

// The bytes of field `n` (a view into `text`); empty when the text has fewer
// fields. n must be at least 1.
std::string_view Field(std::string_view text, std::string_view sep, size_t n);

// The field holding offset `point`: a separator counts when the step that finds
// it begins below `point`. Gives the offset where that field begins and its number.
struct FieldAt {
  size_t start;
  size_t number;
};
FieldAt FieldAtOffset(std::string_view text, std::string_view sep, int32_t point);

// The first field of `rest`, read as a text of its own up to its first zero
// byte (or its end), and where its second field begins. `rest` may hold zero
// bytes and be empty; the separator must not be empty. The walk reads `rest`
// from its start only, in windows that double from 64 bytes until one holds
// the first match, a zero byte or the end: its work is linear in the field
// and the separator, however long `rest` is.
struct LeadingField {
  size_t size;  // the field's bytes: up to the first match, zero byte or end
  size_t next;  // offset just past the first match; 0 when there is only one field
};
LeadingField FirstField(std::string_view rest, std::string_view sep);

}  // namespace fieldtext

// The double-byte field scanner: bytes in, offsets and counts out. It knows
// nothing of the host.
//
// A text is split into fields by a separator. The scan walks forward from
// offset 0; at each step it first tests for the separator, and failing that
// steps over one character: two bytes when the byte is a lead byte
// (0x81-0x9F, 0xE0-0xFC), else one. A lead byte that is the text's last byte
// counts as a single byte. Matches never overlap and are found left to right.
//
// All functions take a non-empty text and a non-empty separator; neither
// holds a zero byte (the text ends at its first zero byte, which the caller
// has already cut off). Offsets are 0-based; field numbers are 1-based.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fieldtext {

inline bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The scan proper, scalar version: runs scan steps from offset `from` (where a
// step begins: 0, or just past a match) and gives the offset of the first match
// a step finds, or text.size() when there is none. Reads nothing at or past
// text.size(). An empty separator never matches. Every other function here is
// a walk of FindSeparator calls, so a faster kernel must agree with this one.
size_t FindSeparator(std::string_view text, std::string_view sep, size_t from);

// The number of fields: one more than the number of matches.
size_t CountFields(std::string_view text, std::string_view sep);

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

}  // namespace fieldtext

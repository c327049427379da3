// Base64 (RFC 4648, standard alphabet, "=" padding, one unbroken line) and
// CR-LF removal: bytes in, bytes out. Nothing here knows of the host.
//
// Each function writes into a buffer the caller provides; the *Size and
// *Capacity helpers give the room it needs. The functions run the fastest
// kernels the processor runs (kernels.h), which all give exactly what the
// scalar ones give.
#pragma once

#include <cstddef>

namespace textcodec {

// Length of the encoding of n bytes, 4 * ceil(n / 3); 0 when it would not
// fit a size_t.
size_t Base64EncodedSize(size_t n);
// Writes the encoding of in[0, n) to out and returns its length. out must hold
// Base64EncodedSize(n) bytes, which must not be 0 unless n is.
size_t Base64Encode(const unsigned char* in, size_t n, char* out);

// Room the decoding of n characters needs, 3 * ceil(n / 4). Never overflows,
// and for n below 2^31 it fits a signed 32-bit count.
size_t Base64DecodedCapacity(size_t n);
// Decodes in[0, n) leniently to out and returns the number of bytes written.
// Bytes outside the alphabet are value 0; "=" third yields one byte, "=" only
// fourth yields two, and decoding goes on after a padded group. A final group
// cut short by the end decodes as though the text's terminating zero were one
// more character of value 0 and every place after it were "=": three
// characters left yield three bytes, two yield two, one yields one. Nothing
// at or past in[n] is read. out must hold Base64DecodedCapacity(n) bytes.
size_t Base64Decode(const char* in, size_t n, unsigned char* out);

// Copies in[0, n) to out without its CR-LF pairs, in one pass from the left,
// and returns the number of bytes kept (at most n). Pairs do not overlap, and
// a pair that only comes about by a removal stays. out must hold n bytes.
size_t RemoveCRLF(const char* in, size_t n, char* out);

}  // namespace textcodec

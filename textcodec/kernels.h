// The codec's kernels, by instruction set, and the one place that picks them.
//
// Every kernel has the contract of its function in codec.h and gives exactly
// what the scalar kernel gives; the scalar kernels are the reference that
// the others are tested against. Base64 encodes with SSSE3 or AVX2. Decoding
// takes blocks of 16 or 32 characters at a time: a block that holds no "="
// needs no other rule than the lenient mapping (every byte outside the
// alphabet is 0), so it decodes with vector instructions; a block with an
// "=" in it decodes with the scalar kernel, and so does the tail unless it is
// made of whole groups without an "=". CR-LF removal finds the pairs 16 or 32
// bytes at a time (SSE2, AVX2) and copies whole runs; AVX2 takes long texts
// in blocks at fixed places and hands the rest to SSE2.
//
// The calls run one way: codec.cpp asks the chooser for the kernels in use,
// and a vector kernel hands its tail to a narrower kernel declared here.
#pragma once

#include <cstddef>

#include "simd/cpu.h"

namespace textcodec {

// One row of the chooser's table: the kernels of one level.
struct Kernels {
  size_t (*encode)(const unsigned char* in, size_t n, char* out);
  size_t (*decode)(const char* in, size_t n, unsigned char* out);
  size_t (*removeCRLF)(const char* in, size_t n, char* out);
};

// The kernels in use: the best that the processor runs, picked at first use,
// unless UseLevel chose others.
const Kernels& ActiveKernels();

// For tests and benchmarks: use the kernels of `level` from now on. False, and
// nothing changes, when the machine cannot run them.
bool UseLevel(simd::Level level);

// For tests: the table's row of `level`, a level no higher than Detect()
// gives. Its kernels may be called only when the machine runs that level.
const Kernels& KernelsOf(simd::Level level);

// scalar.cpp: portable C++, the reference.
size_t Base64EncodeScalar(const unsigned char* in, size_t n, char* out);
size_t Base64DecodeScalar(const char* in, size_t n, unsigned char* out);
size_t RemoveCRLFScalar(const char* in, size_t n, char* out);
// The alphabet: the character of a 6-bit value (0-63), and the value of a
// character, 0 for every byte outside the alphabet, "=" included.
unsigned char Base64ValueToChar(unsigned char value);
unsigned char Base64CharToValue(unsigned char c);

// crlf_sse2.cpp
size_t RemoveCRLFSse2(const char* in, size_t n, char* out);

// base64_ssse3.cpp
size_t Base64EncodeSsse3(const unsigned char* in, size_t n, char* out);
size_t Base64DecodeSsse3(const char* in, size_t n, unsigned char* out);

// crlf_avx2.cpp
size_t RemoveCRLFAvx2(const char* in, size_t n, char* out);

// base64_avx2.cpp
size_t Base64EncodeAvx2(const unsigned char* in, size_t n, char* out);
size_t Base64DecodeAvx2(const char* in, size_t n, unsigned char* out);

}  // namespace textcodec

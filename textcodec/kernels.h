// Vector kernels of the codec, and the one place that picks them.
//
// Base64 encodes with SSSE3 or AVX2. Decoding takes blocks of 16 or 32
// characters at a time: a block that holds no "=" needs no other rule than
// the lenient mapping (every byte outside the alphabet is 0), so it decodes
// with vector instructions; a block with an "=" in it, and the tail, decode
// with the scalar kernel. CR-LF removal finds the pairs 16 or 32 bytes at a
// time and copies whole runs. Every kernel gives exactly what the scalar
// kernel gives (codec.h).
#pragma once

#include <cstddef>

#include "simd/cpu.h"

namespace textcodec {

// The kernels that the unsuffixed functions of codec.h run.
struct Kernels {
  simd::Level level;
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

// The kernels themselves, with the contracts of codec.h, for the tests. Each
// may be called only when the machine runs its level.
size_t Base64EncodeSsse3(const unsigned char* in, size_t n, char* out);
size_t Base64EncodeAvx2(const unsigned char* in, size_t n, char* out);
size_t Base64DecodeSsse3(const char* in, size_t n, unsigned char* out);
size_t Base64DecodeAvx2(const char* in, size_t n, unsigned char* out);
size_t RemoveCRLFSse2(const char* in, size_t n, char* out);
size_t RemoveCRLFAvx2(const char* in, size_t n, char* out);

}  // namespace textcodec

// Where characters begin, worked out on the bit masks of one block (bit i
// stands for the block's byte i): plain integer code on masks of 32 or 64
// bits, which the levels' kernels feed with the masks they make.
//
// The kernels find exactly the scan's matches (fields.h). The numbered
// claims that this rests on stand above the functions they justify: 1, 2, 5
// and 10 here, 3, 4, 6, 8 and 9 in blocks.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fieldtext/plan.h"

namespace fieldtext {

// Bits 0, 2, 4... of a mask of 32 or 64 bits.
template <class Mask>
constexpr Mask kEvenBits = static_cast<Mask>(0x5555555555555555ull);

// Claim 1. From a step that begins a character, the scan steps one byte past
// a byte outside the lead ranges and two past a lead-range byte. So the byte
// after a byte outside the lead ranges always begins a character, and a byte
// begins one exactly when the run of lead-range bytes just before it,
// counted from that step on, has even length. A candidate, where a character
// begins and the probes stand, is a step of the scan.
//
// Claim 2. `carry` is 1 when a character is open at a block's start: the
// block's first byte is the second byte of one. Only the run of lead-range
// bytes at bit 0 depends on it.
//
// Marks gives, of one block, the lead-range bytes that begin a character
// and the bytes outside the lead ranges that are the second byte of one.
// `lead` marks the block's lead-range bytes. `carry` says, on entry, that a
// character is open at the block's start, and on return the same of the
// next block. Within a run of lead-range bytes that begins a character, the
// characters begin at the run's first byte and at every other byte after it
// (claim 1); the byte after the run is a second byte when the run's length
// is odd.
//
// In (lead << 1 | odd bits) - lead, a run of lead-range bytes begun at an
// odd bit is cleared, and a run begun at an even bit is borrowed through and
// set; XOR with the odd bits then leaves, in each run, the bits at even
// distance from its first bit, and the bit after the run when the run's
// length is odd: the marks of a block that begins a character. A character
// open at the block's start is a lead-range byte that begins one just before
// the block, which lead << 1 would shift into bit 0, where the odd bits have
// no bit: it adds `carry` before the XOR. The carry out is the mark of the
// block's last byte when that is a lead-range byte: the top bit of lead and
// not of the sum, as the odd bits hold the top bit. The chain from block to
// block is the addition and the carry out: three operations.
template <class Mask>
inline Mask Marks(Mask lead, uint32_t& carry) {
  constexpr Mask kOddBits = static_cast<Mask>(~kEvenBits<Mask>);
  const Mask sum = (((lead << 1) | kOddBits) - lead) + carry;
  carry = static_cast<uint32_t>((~sum & lead) >> (8 * sizeof(Mask) - 1));
  return sum ^ kOddBits;
}

// LeadStarts gives, of one block, the lead-range bytes that begin a
// character, with `lead` and `carry` as Marks takes them.
template <class Mask>
inline Mask LeadStarts(Mask lead, uint32_t& carry) {
  return Marks(lead, carry) & lead;
}

// Of one block, as LeadStarts takes it: the bytes that are the second byte
// of a character, those just after a lead-range byte that begins one.
template <class Mask>
inline Mask SecondBytes(Mask lead, uint32_t& carry) {
  const Mask in = carry;
  return (LeadStarts(lead, carry) << 1) | in;
}

// Claim 5. A separator of one or two bytes needs no restart of the count:
// CountedLeads takes each place where it stands for one character, a byte
// outside the lead ranges (one byte) or a lead-range byte (kJoined, the one
// pair that ends in an odd run). Where the place begins a character it is a
// match and the scan steps past it as past that character; where it does
// not, its first byte is a second byte, and the byte after it begins a
// character whatever it is taken for.
//
// CountedLeads gives the lead-range bytes `lead` of a block as the count of
// character starts takes them, with `hits` where the separator stands: a
// one-byte separator's places as bytes outside the lead ranges, and the
// first byte of each place of a kJoined separator as a lead-range byte.
template <Kind kind, class Mask>
inline Mask CountedLeads(Mask lead, Mask hits) {
  if (kind == Kind::kOneLead) return lead & ~hits;
  return kind == Kind::kJoined ? lead | hits : lead;
}

// The carry that a block without a byte from 0x80 up, with no character
// open at its start, leaves at its end: for a kJoined separator, the first
// byte of its place as the block's last byte (claim 5).
template <Kind kind, class Mask>
inline uint32_t PlainCarry(Mask hits) {
  return kind == Kind::kJoined ? static_cast<uint32_t>(hits >> (8 * sizeof(Mask) - 1)) : 0;
}

// Claim 10, of the counting kernels (Kernels::count and countToZero), which
// serve a separator of one byte, or of two different bytes whose matches
// need no restart (SeparatorPlan::counted). Two bytes are counted from the
// matches one place on: a block at p counts those at p + 1 to p + width, and
// a byte begins a character exactly when the byte before it is not a
// lead-range byte that begins one, so the block's lead starts serve as they
// are (claim 1); the match at the text's first byte, where a character
// begins, is looked at on its own. One byte is counted from the block's own
// bytes, where the second bytes are not, with the lead-range bytes as
// CountedLeads takes them (claim 5). A block without a byte from 0x80 up
// leaves no character open, whatever the block before left, so it needs no
// lead-range bytes for two bytes, nor for one when no character is open at
// its start. Copies of the text's last bytes are padded with zero bytes: a
// zero byte is not a lead-range byte, so the count over the text's own bytes
// is unchanged, and it is no separator byte, so no match stands on it.
//
// CountedAfter and CountedOwn give the counted matches of one block.
template <class Mask>
inline Mask CountedAfter(Mask after, Mask lead, uint32_t& carry) {
  return after & ~LeadStarts(lead, carry);
}
template <Kind kind, class Mask>
inline Mask CountedOwn(Mask own, Mask lead, uint32_t& carry) {
  // A one-byte separator's places lie outside the lead ranges as
  // CountedLeads takes them, where Marks marks the second bytes.
  return own & ~Marks(CountedLeads<kind>(lead, own), carry);
}

// The number of bits set, without the POPCNT instruction, which SSE2 machines
// may lack.
inline size_t Popcount(uint32_t x) {
  x -= (x >> 1) & 0x55555555;
  x = (x & 0x33333333) + ((x >> 2) & 0x33333333);
  x = (x + (x >> 4)) & 0x0F0F0F0F;
  return (x * 0x01010101) >> 24;
}
inline size_t Popcount(uint64_t x) {
  return Popcount(static_cast<uint32_t>(x)) + Popcount(static_cast<uint32_t>(x >> 32));
}

}  // namespace fieldtext

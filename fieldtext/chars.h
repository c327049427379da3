// Where characters begin, worked out on the bit masks of one block of 32
// bytes (bit i stands for the block's byte i): plain integer code, which the
// vector kernels feed with the masks they make.
//
// Why the kernels find exactly the scan's matches (fields.h), in claims that
// the functions below and in walk.h and blocks.h rest on:
//
// 1. From a step that begins a character, the scan steps one byte past a
//    byte outside the lead ranges and two past a lead-range byte. So the
//    byte after a byte outside the lead ranges always begins a character,
//    and a byte begins one exactly when the run of lead-range bytes just
//    before it, counted from that step on, has even length (LeadStarts,
//    SecondBytes). A candidate, where a character begins and the probes
//    stand, is a step of the scan.
// 2. `carry` is 1 when a character is open at a block's start: the block's
//    first byte is the second byte of one. Only the run of lead-range bytes
//    at bit 0 depends on it (LeadStarts).
// 3. After a match at m of L bytes the scan's next step is m + L. Where the
//    separator ends in a byte outside the lead ranges, or in an even run of
//    lead-range bytes, m + L begins a character of the count from the walk's
//    start anyway (the run before it is the separator's own even run, after
//    a byte outside the lead ranges or added to the even run before m), so
//    matches leave the count as it is.
// 4. A separator longer than two bytes that ends in an odd run
//    (SeparatorPlan::restarts) makes the walk count afresh from m + L: every
//    other byte of the run of lead-range bytes that begins there, and after
//    the first byte outside the lead ranges the same places as before, by
//    claim 1. Within the block, Walk::Verify recounts the rest with carry 0
//    and the lead-range bytes below m + L left out; where m + L lies past the
//    block, the kernel goes on with a block at Walk::Next(), carry 0.
// 5. A separator of one or two bytes needs no restart: CountedLeads takes
//    each place where it stands for one character, a byte outside the lead
//    ranges (one byte) or a lead-range byte (kJoined, the one pair that ends
//    in an odd run). Where the place begins a character it is a match and
//    the scan steps past it as past that character; where it does not, its
//    first byte is a second byte, and the byte after it begins a character
//    whatever it is taken for. PlainCarry is the carry that this leaves after
//    a block without a byte from 0x80 up.
// 6. Counting ahead (CountAhead) serves only exact separators, whose
//    matches never restart the count (claims 3 and 5), so the carry passes
//    from step to step as the candidates alone set it. The chunk that holds
//    the want-th match, and the last chunk with matches, are gone through
//    again from the carry saved at their start, which gives the same masks.
// 7. A pair of blocks (AVX2) makes the second block's candidates from the
//    carry at the first one's end. When a match in the first restarts the
//    count (claim 4) and leaves another carry there, WalkBlocks makes the
//    second block's candidates again from that carry and its Block.
// 8. Copies of the text's last bytes (TailCopy, the counting kernels' tails)
//    are padded with zero bytes: a zero byte is not a lead-range byte, so
//    the count over the text's own bytes is unchanged, and it is no
//    separator byte, so no probe stands on it.
// 9. A hand-over (Walk::HandOver) starts the linear matcher at a candidate
//    that failed, which by claim 1 is a step of the scan after the last
//    match, with the matches still wanted: the linear matcher takes any
//    step as its start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fieldtext/plan.h"

namespace fieldtext {
namespace walk {

constexpr size_t kBlock = 32;
constexpr uint32_t kEvenBits = 0x55555555;

// Of one block: the lead-range bytes that begin a character. `lead` marks
// the block's lead-range bytes. `carry` says, on entry, that a character is
// open at the block's start, and on return the same of the next block.
//
// Within a run of lead-range bytes that begins a character, the characters
// begin at the run's first byte and at every other byte after it.
//
// The starts are first found as if the block began a character. In
// (lead << 1 | odd bits) - lead, a run begun at an odd bit is cleared, and a
// run begun at an even bit is borrowed through and set; XOR with the odd bits
// then leaves, in each run, the bits at even distance from its first bit.
// When a character is open at the block's start instead, the run of
// lead-range bytes at bit 0, if there is one, begins its characters a byte
// later: the starts within that run flip and nothing else changes (claim 2).
// That correction is the only step that waits for the block before, which
// keeps the chain from block to block short.
inline uint32_t LeadStarts(uint32_t lead, uint32_t& carry) {
  constexpr uint32_t kOddBits = ~kEvenBits;
  const uint32_t asIfStart = ((((lead << 1) | kOddBits) - lead) ^ kOddBits) & lead;
  const uint32_t firstRun = lead & ~(lead + 1);
  const uint32_t starts = asIfStart ^ (firstRun & (0 - carry));
  carry = starts >> 31;
  return starts;
}

// Of one block, as LeadStarts takes it: the bytes that are the second byte
// of a character, those just after a lead-range byte that begins one.
inline uint32_t SecondBytes(uint32_t lead, uint32_t& carry) {
  const uint32_t in = carry;
  return (LeadStarts(lead, carry) << 1) | in;
}

// The lead-range bytes `lead` of a block as the count of character starts
// takes them, with `hits` where the separator stands (claim 5): a
// one-byte separator's places as bytes outside the lead ranges, and the
// first byte of each place of a kJoined separator as a lead-range byte.
template <Kind kind>
inline uint32_t CountedLeads(uint32_t lead, uint32_t hits) {
  if (kind == Kind::kOneLead) return lead & ~hits;
  return kind == Kind::kJoined ? lead | hits : lead;
}

// The carry that a block without a byte from 0x80 up, with no character
// open at its start, leaves at its end: for a kJoined separator, the first
// byte of its place as the block's last byte (claim 5).
template <Kind kind>
inline uint32_t PlainCarry(uint32_t hits) {
  return kind == Kind::kJoined ? hits >> 31 : 0;
}

// The number of bits set, without the POPCNT instruction, which SSE2 machines
// may lack.
inline size_t Popcount(uint32_t x) {
  x -= (x >> 1) & 0x55555555;
  x = (x & 0x33333333) + ((x >> 2) & 0x33333333);
  x = (x + (x >> 4)) & 0x0F0F0F0F;
  return (x * 0x01010101) >> 24;
}

}  // namespace walk
}  // namespace fieldtext

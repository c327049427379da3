// The CSV reader's driver: it reads a field a block of 32 bytes at a time
// from the masks that a level's block function makes of the block (the
// lead-range bytes, the quotes, the stops (CR, LF and a one-byte separator),
// the line ends (CR and LF) and the zero bytes), and combines them. Each level's file (csv.cpp, csv_sse2.cpp,
// csv_avx2.cpp) instantiates it with its own block function, which is
// inlined into the level's entry points.
//
// Why the driver reads exactly the rules of csv.h, in claims that the
// functions below rest on:
//
// 1. The character starts come from the lead-range bytes as the field
//    scanner counts them (chars.h, LeadStarts and SecondBytes), from the
//    text's first byte, with the carry passed from block to block. A quote,
//    CR, LF or separator byte counts only where a character begins.
// 2. Inside a quoted field the quotes at character starts toggle the inside
//    state, so that the state after a byte is the XOR of the quote bits up
//    to it, and the block before hands on one bit (PrefixXor). A doubled
//    quote toggles twice. The closing quote is the first quote after which
//    the state is outside and whose next byte is no quote; a quote is one
//    byte, so that next byte begins a character, and it is the next bit of
//    the quote mask or, at a block's last bit, the first byte of the next
//    block.
// 3. A run of quotes in a quoted field is taken two at a time from its
//    start, as a reader that meets them one by one takes them: a run that
//    leaves the state inside is made of pairs only, and one that leaves it
//    outside ends in the closing quote.
// 4. After the closing quote, and in a field that is not quoted, quotes are
//    text: the field ends at the first separator, CR or LF at a character
//    start. The closing quote is one byte, so the byte after it begins a
//    character, as the byte after a separator does for the field after it.
// 5. The first zero byte ends the text wherever it stands: bytes after it
//    are never taken, and the masks before it do not depend on it.
// 6. A block that would run past the text's end is a copy of its last bytes
//    padded with zero bytes, which end the text where it ends (claim 5).
// 7. A separator of one byte is found by its mask at character starts (one
//    mask with CR and LF: the byte where it stands tells which it is): the
//    field scanner's first match is the first place where it stands at a
//    character start (its steps before its first match are the character
//    starts). A longer separator is left to the field scanner's kernels,
//    which are linear in text and separator, in windows that double from the
//    field's start as FirstField's do (fields.h), each ended early by the
//    first CR, LF or zero byte that the blocks have found.
// 8. A field that follows a separator of one byte outside the lead ranges
//    begins at a character start of the count from the text's first byte:
//    the separator stands at a character start and is a character of one
//    byte. So the starts of the blocks already loaded serve the next field
//    of the record as they are, as they would if it were read as a text of
//    its own (claim 1). A lone lead-range byte separator is the first byte
//    of a character, and the next field begins at that character's second
//    byte, which the count from the text's first byte does not take for a
//    character start.
// 9. The inside state of claim 2, counted over a record from its start, is
//    the reader's up to the first quote that the reader takes for text. The
//    reader is at a field's start, in a field that is not quoted (or after
//    a closing quote), inside quotes, or just after a quote inside them;
//    the count is inside in the third alone. A byte other than a quote
//    changes neither. A quote at a field's start opens the field, one
//    inside goes to just after it, and one just after it goes back inside
//    (a doubled quote): each toggles the count as it moves the reader. A
//    quote in a field that is not quoted is text, and the count alone
//    toggles: that is the one place where they part. There the count is
//    outside, and the byte before the quote is neither a separator nor a
//    quote at a character start, nor is the quote at the record's start:
//    for the first quote so placed these tell the three states apart that
//    the count takes for outside. Up to that quote the record ends at the
//    first CR or LF at a character start outside, or at the text's end;
//    from it the record is read field by field instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fieldtext/chars.h"
#include "fieldtext/csv.h"
#include "fieldtext/kernels.h"
#include "fieldtext/plan.h"
#include "fieldtext/seam.h"

namespace fieldtext {
namespace csvscan {

constexpr size_t kBlock = 32;  // the bits of a block's masks

// The masks of one block: bit i stands for the block's byte i.
struct Block {
  uint32_t lead;   // lead-range bytes
  uint32_t quote;  // 0x22
  uint32_t stop;   // CR, LF and the block function's stop byte (StopByte)
  uint32_t line;   // CR and LF
  uint32_t zero;
};

// The byte that a block function marks beside CR and LF for a separator: a
// one-byte separator itself, else LF again, so that the stops are the line
// ends alone.
inline char StopByte(std::string_view sep) { return sep.size() == 1 ? sep[0] : '\n'; }

// Bit i of the result is the XOR of bits 0 to i of x (claim 2).
inline uint32_t PrefixXor(uint32_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  return x;
}

inline uint32_t LowestBit(uint32_t x) { return static_cast<uint32_t>(__builtin_ctz(x)); }

// The bits below the lowest set bit of x; all of them when x is 0.
inline uint32_t BelowLowest(uint32_t x) { return x ? (x & (0 - x)) - 1 : ~0u; }

// A text read block by block with a level's block function `masks`, which
// makes the masks of the 32 readable bytes at its argument.
template <class Masks>
class Blocks {
 public:
  __attribute__((always_inline)) Blocks(std::string_view text, Masks masks) : text_(text), masks_(masks) {}

  // The masks of the block at offset b (at most the text's size) and its
  // character starts, with the carry passed on (claims 1 and 6).
  __attribute__((always_inline)) void Load(size_t b, Block& m, uint32_t& starts, uint32_t& carry) const {
    seam::Worked(kBlock);
    if (text_.size() - b >= kBlock) {
      masks_(text_.data() + b, m);
    } else {
      char pad[kBlock] = {};
      std::memcpy(pad, text_.data() + b, text_.size() - b);
      masks_(pad, m);
    }
    starts = ~SecondBytes(m.lead, carry);
  }

  // The byte at offset i; a zero byte past the text's end.
  char At(size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
  Masks masks_;
};

// Sets the field's end from the event at bit e of the block at b: a zero
// byte, else the stop byte there: a CR (with the LF after it), an LF or a
// separator of one byte. A separator holds no CR or LF.
template <class Masks>
__attribute__((always_inline)) inline void EndAt(const Blocks<Masks>& blocks, size_t b, uint32_t e, const Block& m,
                                                 size_t sepSize, CsvField& f) {
  f.end = b + e;
  const char c = blocks.At(f.end);
  if ((m.zero >> e) & 1) {
    f.ending = CsvEnd::kText;
    f.after = f.end;
  } else if (c == '\r' || c == '\n') {
    f.ending = CsvEnd::kRecord;
    f.after = f.end + (c == '\r' && blocks.At(f.end + 1) == '\n' ? 2 : 1);
  } else {
    f.ending = CsvEnd::kSeparator;
    f.after = f.end + sepSize;
  }
}

// A text read field by field from the masks of its blocks, loaded once each:
// the block at b, its masks and its character starts, counted from the
// text's first byte.
template <class Masks>
class Fields {
 public:
  __attribute__((always_inline)) Fields(std::string_view text, Masks masks) : blocks_(text, masks) {
    blocks_.Load(0, m_, starts_, carry_);
  }

  // The field that begins at offset s, a character start at or after the
  // current block's start and at most one block past it, with its offsets
  // from the text's start. The text holds at least one byte.
  __attribute__((always_inline)) CsvField At(size_t s, std::string_view sep) {
    const std::string_view text = blocks_.text();
    CsvField f = {false, s, 0, s, CsvEnd::kText, s};
    if (s - b_ == kBlock) Next();
    if (blocks_.At(s) == '"') {
      f.quoted = true;
      uint32_t from = ~0u << (s - b_);  // no zero byte stands before s (claim 5)
      // Most quoted fields hold no doubled quote: their closing quote is the
      // first quote after the opening one, when no quote follows it (claim 3).
      // Taken here when it and the byte after it lie in this block before
      // any zero byte, so that finding it does not wait for the prefix XOR.
      const uint32_t after = m_.quote & starts_ & from & ~(1u << (s - b_));
      const uint32_t second = after & (0u - after);
      if (second && !(second >> 31) && !(m_.quote & (second << 1)) && !(m_.zero & (second - 1))) {
        f.close = b_ + LowestBit(second);
        s = f.close + 1;
      } else {
        uint32_t inside = 0;
        size_t quotes = 0;  // the quotes at character starts so far, the opening one among them
        for (;;) {
          const uint32_t q = m_.quote & starts_ & from;
          const uint32_t insideAfter = PrefixXor(q) ^ (0u - inside);
          const uint32_t nextIsQuote = (q >> 1) | (static_cast<uint32_t>(blocks_.At(b_ + kBlock) == '"') << 31);
          const uint32_t below = BelowLowest(m_.zero);
          const uint32_t closes = q & ~insideAfter & ~nextIsQuote & below;
          if (closes) {
            const uint32_t c = LowestBit(closes);
            quotes += Popcount(q & ((2u << c) - 1));  // up to the closing quote, itself included
            f.close = b_ + c;
            f.pairs = (quotes - 2) / 2;
            s = f.close + 1;
            break;
          }
          if (m_.zero) {  // never closed: the field runs to the zero byte
            quotes += Popcount(q & below);
            f.close = f.end = f.after = b_ + LowestBit(m_.zero);
            f.pairs = (quotes - 1) / 2;
            return f;
          }
          quotes += Popcount(q);
          inside = insideAfter >> 31;
          from = ~0u;
          Next();
        }
        if (s - b_ == kBlock) Next();
      }
    }
    // Events at or after s in the block at b.
    uint32_t from = ~0u << (s - b_);
    if (sep.size() == 1) {
      for (;;) {
        const uint32_t events = ((m_.stop & starts_) | m_.zero) & from;
        if (events) {
          EndAt(blocks_, b_, LowestBit(events), m_, 1, f);
          return f;
        }
        from = ~0u;
        Next();
      }
    }
    // A longer separator (claim 7): in each window, the field scanner finds
    // the first match, and the blocks the first CR, LF or zero byte before it
    // (or, without a match, up to the window's end).
    CsvField event = f;
    bool found = false;
    auto scanTo = [&](size_t to) {  // finds the event if it lies below `to`, or shows that none does
      while (!found && b_ < to) {
        const uint32_t events = ((m_.stop & starts_) | m_.zero) & from;
        if (events) {
          EndAt(blocks_, b_, LowestBit(events), m_, sep.size(), event);
          found = true;
          return;
        }
        from = ~0u;
        Next();
      }
    };
    const Kernels& kernels = ActiveKernels();
    size_t window = sep.size() > 16 ? sep.size() : 16;
    for (;;) {
      const size_t end = window < text.size() - s ? s + window : text.size();
      const size_t limit = found && event.end < end ? event.end : end;
      // The bytes that a match beginning below the limit may reach.
      const size_t reach = sep.size() - 1 < text.size() - limit ? limit + sep.size() - 1 : text.size();
      const std::string_view scanned(text.data(), reach);
      seam::Worked(reach - s);
      const Matches first = kernels.find(scanned, SeparatorPlan(sep, scanned.size()), s, limit, 1);
      if (first.count) {
        scanTo(first.last + 1);
        if (found && event.end < first.last) return event;
        f.end = first.last;
        f.ending = CsvEnd::kSeparator;
        f.after = first.last + sep.size();
        return f;
      }
      scanTo(end + 1);
      if (found && event.end <= end) return event;
      if (end == text.size()) return event;  // not reached: the text's end is an event
      window = window < SIZE_MAX / 2 ? 2 * window : SIZE_MAX;
    }
  }

 private:
  __attribute__((always_inline)) void Next() {
    b_ += kBlock;
    blocks_.Load(b_, m_, starts_, carry_);
  }

  Blocks<Masks> blocks_;
  size_t b_ = 0;
  Block m_;
  uint32_t starts_, carry_ = 0;
};

// The first field of the text (csv.h, ReadCsvField).
template <class Masks>
__attribute__((always_inline)) inline CsvField Read(std::string_view text, std::string_view sep, Masks masks) {
  if (text.empty()) return {false, 0, 0, 0, CsvEnd::kText, 0};
  return Fields<Masks>(text, masks).At(0, sep);
}

// What NextRecord gives for a separator `sep` of one byte outside the lead
// ranges, found from the count of the quotes (claim 9): a few masks a block,
// however many fields the record holds. False, and `next` left as it is,
// when a quote before the record's end is one that the reader takes for
// text.
template <class Masks>
__attribute__((always_inline)) inline bool RecordEndByQuotes(std::string_view text, Masks masks, size_t& next) {
  const Blocks<Masks> blocks(text, masks);
  Block m;
  uint32_t starts, carry = 0;
  uint32_t inside = 0;    // the state before the block's first byte
  uint32_t fieldTop = 1;  // the block's first byte begins a field or follows a quote
  for (size_t b = 0;; b += kBlock) {
    blocks.Load(b, m, starts, carry);
    const uint32_t q = m.quote & starts;
    const uint32_t insideAfter = PrefixXor(q) ^ (0u - inside);
    const uint32_t insideBefore = insideAfter << 1 | inside;
    const uint32_t seps = m.stop & ~m.line & starts;
    // The bytes just after a separator or a quote at a character start.
    const uint32_t opensHere = (seps | q) << 1 | fieldTop;
    const uint32_t astray = q & ~insideBefore & ~opensHere;
    const uint32_t ends = (m.line & starts & ~insideAfter) | m.zero;
    if (ends) {
      const uint32_t e = LowestBit(ends);
      if (astray & ((1u << e) - 1)) return false;
      const size_t end = b + e;
      if ((m.zero >> e) & 1) {
        next = 0;
      } else {
        const size_t after = end + (text[end] == '\r' && blocks.At(end + 1) == '\n' ? 2 : 1);
        next = after < text.size() && text[after] != '\0' ? after : 0;
      }
      return true;
    }
    if (astray) return false;
    inside = insideAfter >> 31;
    fieldTop = (seps | q) >> 31;
  }
}

// Where the text's first field's text stands in it, as it is, or SIZE_MAX
// (csv.h, CsvFieldPlace).
template <class Masks>
__attribute__((always_inline)) inline CsvPlace FieldPlace(std::string_view text, std::string_view sep, Masks masks) {
  const CsvField f = Read(text, sep, masks);
  return f.Contiguous() ? CsvPlace{f.Start(), f.Size()} : CsvPlace{SIZE_MAX, 0};
}

// The offset just past the separator that ends the text's first field, or 0
// (csv.h, NextCsvField).
template <class Masks>
__attribute__((always_inline)) inline size_t NextField(std::string_view text, std::string_view sep, Masks masks) {
  const CsvField f = Read(text, sep, masks);
  return f.ending == CsvEnd::kSeparator ? f.after : 0;
}

// The offset just past the end of the record that begins the text (csv.h,
// NextCsvRecord). With a separator of one byte outside the lead ranges it is
// found from the quotes when their count is the reader's (claim 9), and else
// read field by field, the next field beginning at a character start of the
// count from the text's first byte (claim 8), so that the fields are read on
// from the blocks already loaded; after any other separator each field is
// read from its start as a text of its own.
template <class Masks>
__attribute__((always_inline)) inline size_t NextRecord(std::string_view text, std::string_view sep, Masks masks) {
  if (text.empty()) return 0;
  CsvField f;
  size_t start = 0;  // of the field being read, in the text
  if (sep.size() == 1 && !IsLeadByte(static_cast<unsigned char>(sep[0]))) {
    size_t next;
    if (RecordEndByQuotes(text, masks, next)) return next;
    Fields<Masks> fields(text, masks);
    do {
      f = fields.At(start, sep);
      start = f.after;
    } while (f.ending == CsvEnd::kSeparator);
    start = 0;
  } else {
    for (;;) {
      f = Read(std::string_view(text.data() + start, text.size() - start), sep, masks);
      if (f.ending != CsvEnd::kSeparator) break;
      start += f.after;
    }
  }
  if (f.ending == CsvEnd::kText) return 0;
  const size_t next = start + f.after;
  return next < text.size() && text[next] != '\0' ? next : 0;
}

// Copies n bytes. The runs between doubled quotes are mostly short: those are
// copied in a few moves of fixed size, not by a call.
inline void CopyRun(char* out, const char* from, size_t n) {
  if (n > 64) {
    std::memcpy(out, from, n);
    return;
  }
  for (; n >= 8; n -= 8, out += 8, from += 8) std::memcpy(out, from, 8);
  if (n & 4) {
    std::memcpy(out, from, 4);
    out += 4;
    from += 4;
  }
  if (n & 2) {
    std::memcpy(out, from, 2);
    out += 2;
    from += 2;
  }
  if (n & 1) *out = *from;
}

// Writes the field's text, unquoted (csv.h, CsvFieldText): a quoted field's
// bytes up to its closing quote without the second quote of each pair, which
// is the quote after which the state is inside again (claim 2), then the
// bytes after the closing quote.
template <class Masks>
__attribute__((always_inline)) inline void Unquote(std::string_view text, const CsvField& f, char* out, Masks masks) {
  if (!f.quoted) {
    std::memcpy(out, text.data(), f.end);
    return;
  }
  const Blocks<Masks> blocks(text, masks);
  Block m;
  uint32_t starts, carry = 0, inside = 0;
  size_t copied = 1;  // the bytes before this offset are written or left out
  for (size_t b = 0; b < f.close; b += kBlock) {
    blocks.Load(b, m, starts, carry);
    const uint32_t q = m.quote & starts;
    const uint32_t insideAfter = PrefixXor(q) ^ (0u - inside);
    inside = insideAfter >> 31;
    uint32_t drop = q & insideAfter & (b == 0 ? ~1u : ~0u);
    if (f.close - b < kBlock) drop &= (1u << (f.close - b)) - 1;
    for (; drop; drop &= drop - 1) {
      const size_t at = b + LowestBit(drop);
      CopyRun(out, text.data() + copied, at - copied);
      out += at - copied;
      copied = at + 1;
    }
  }
  CopyRun(out, text.data() + copied, f.close - copied);
  out += f.close - copied;
  if (f.close < f.end) CopyRun(out, text.data() + f.close + 1, f.end - f.close - 1);
}

}  // namespace csvscan
}  // namespace fieldtext

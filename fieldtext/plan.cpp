// The plan of a separator longer than two bytes: whether its matches restart
// the count, and its probes.
#include "fieldtext/plan.h"

namespace fieldtext {
namespace {

// How often a byte stands in the texts that the scanner is given, from 0
// (rarely) to 15 (most often): text in English and other languages in
// Windows-1252, Japanese in Shift_JIS, CSV and program output. The kernels
// probe for a longer separator's two rarest bytes, so that a text made mostly of
// its more common bytes yields few candidates to verify. A rough guide is
// enough: a wrong guess costs time, never a wrong answer.
// clang-format off
constexpr unsigned char kFrequency[256] = {
    // 0x00-0x1F: controls; tab, line feed and carriage return are common
    0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 11, 0, 0, 11, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x20-0x3F: space, punctuation and digits
    15, 5, 7, 3, 4, 3, 3, 6, 5, 5, 4, 4, 11, 8, 10, 6,
    10, 10, 10, 9, 9, 9, 9, 9, 9, 9, 7, 5, 4, 6, 4, 4,
    // 0x40-0x5F: capital letters, by their frequency in text
    5, 9, 8, 8, 8, 9, 7, 7, 7, 9, 5, 6, 8, 8, 8, 8,
    7, 4, 8, 9, 9, 7, 6, 7, 5, 6, 4, 5, 6, 5, 4, 7,
    // 0x60-0x7F: small letters
    3, 13, 10, 11, 12, 14, 10, 10, 11, 13, 6, 8, 12, 11, 13, 13,
    10, 5, 13, 13, 14, 11, 9, 10, 7, 10, 5, 4, 5, 4, 3, 0,
    // 0x80-0x9F: lead bytes of Shift_JIS (0x81 symbols, 0x82 hiragana,
    // 0x83 katakana, 0x88-0x9F kanji) and Windows-1252 punctuation
    3, 10, 12, 11, 5, 4, 4, 5, 8, 8, 9, 9, 9, 9, 9, 9,
    9, 9, 9, 9, 9, 9, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
    // 0xA0-0xDF: half-width katakana of Shift_JIS, Windows-1252 symbols
    // and capital accented letters; also trail bytes of Shift_JIS
    6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
    6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
    6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
    6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
    // 0xE0-0xFF: lead bytes of kanji, small accented letters of
    // Windows-1252
    8, 7, 7, 7, 7, 7, 7, 7, 7, 8, 7, 5, 5, 5, 5, 5,
    5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 2, 2, 2,
};
// clang-format on

unsigned Frequency(char c) { return kFrequency[static_cast<unsigned char>(c)]; }

// The probes of a separator of three bytes or more (Probes), in a pass for
// each: the earliest of the rarest bytes, then the earliest of the rarest
// others, where a byte of another value ranks before every byte of the
// first one's value.
Probes ChooseProbes(std::string_view sep) {
  const size_t n = sep.size();
  size_t first = 0;
  unsigned rarest = Frequency(sep[0]);
  for (size_t i = 1; i < n; ++i) {
    const unsigned f = Frequency(sep[i]);
    if (f < rarest) rarest = f, first = i;
  }
  const char value = sep[first];
  auto rank = [&](size_t i) { return Frequency(sep[i]) + (sep[i] == value ? 16u : 0u); };
  size_t second = first == 0 ? 1 : 0;
  unsigned best = rank(second);
  for (size_t i = second + 1; i < n; ++i) {
    const unsigned r = rank(i);
    if (r < best && i != first) best = r, second = i;
  }
  return first < second ? Probes{first, second} : Probes{second, first};
}

// Whether `sep` ends in an odd run of lead-range bytes.
bool EndsInOddLeadRun(std::string_view sep) {
  size_t run = 0;
  while (run < sep.size() && IsLeadByte(static_cast<unsigned char>(sep[sep.size() - 1 - run]))) ++run;
  return run % 2 == 1;
}

}  // namespace

void SeparatorPlan::PlanLonger() {
  kind = Kind::kLonger;
  restarts = EndsInOddLeadRun(sep);
  probes = ChooseProbes(sep);
  whole = sep.size() <= kWhole;
  reach = whole ? sep.size() - 1 : probes.second;
  if (sep.size() == 3) {
    for (size_t k = 0; k < 3; ++k) word |= uint32_t{static_cast<unsigned char>(sep[k])} << (8 * k);
    wordMask = 0xFFFFFF;
  }
}

}  // namespace fieldtext

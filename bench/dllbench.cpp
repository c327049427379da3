// The plug-ins themselves, timed the way a host calls them: the real modules
// (fieldtext.dll and textcodec.dll beside this program; .so natively) are
// loaded and started by the reference host, and each method is called
// through the routine it registered, on host strings made once beforehand.
// Seven tables, one function each:
//   1. each method on 16 MiB as a fraction of the speed of memcpy of as many
//      bytes in the same process, timed beside it, next to its goal
//      (PrintLargeInputs);
//   2. short calls on warm memory: textcodec's methods on 16 KiB against
//      memcpy of 16 KiB, and the decoding of one 76-character line of Base64
//      against the host's building of its 57-byte result (PrintShortCalls);
//   3. long self-similar separators (PrintSelfSimilar);
//   4. the Shift_JIS text divided by double-byte separators and by "," at
//      three sizes, and ASCII CSV by ",", each against memcpy of its own
//      size (PrintShiftJisBySize);
//   5. the inputs made to slow the field methods down, on 4 MiB, each
//      against memcpy of its text and separator (PrintAttacks);
//   6. the loop over every field by position (Zo_FieldAt and
//      Zo_NextFieldtop) on CSV and Shift_JIS, against the building of each
//      field's string, and at 1 MiB against the loop by number
//      (PrintFieldLoops);
//   7. the loop over every record and field of quoted CSV of Japanese text
//      (Zo_CSVFieldAt, Zo_NextCSVFieldtop and Zo_NextCSVRecordtop), minimal
//      quoting and every field quoted, against the building of each field's
//      string (PrintCsvLoops).
//
//   dllbench [--csv FILE] [--sjis FILE] [--runs N] [--table N]
//
// --table N prints table N alone.
// Without files, the inputs are 16 MiB of generated ASCII CSV and Japanese
// Shift_JIS text (bench/inputs.h). Each figure is the fastest of N runs.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include <x86intrin.h>

#include "bench/inputs.h"
#include "refhost/refhost.h"
#include "simd/cpu.h"
#include "testsupport/csvreference.h"
#include "testsupport/reference.h"

namespace {

using refhost::HostString;

constexpr size_t kSize = 16 << 20;

using bench::kIdeographicComma;
using bench::kWideSpace;

bool ReadFile(const std::string& path, std::string* bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

// Seconds taken by the fastest of `runs` calls of work. The strings that the
// plug-ins make during a run go to a host of the run's own, which frees them
// when the run is over, outside the time taken.
double Fastest(int runs, const std::function<void()>& work) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    refhost::Host results;  // the current host from here on, until it is gone
    auto start = std::chrono::steady_clock::now();
    work();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

using StringMethod = HostString(REFHOST_CALL*)(HostString);
using CountMethod = int32_t(REFHOST_CALL*)(HostString, HostString);
using FieldMethod = HostString(REFHOST_CALL*)(HostString, HostString, int32_t);
using TopMethod = int32_t(REFHOST_CALL*)(HostString, HostString, int32_t);
using BuildMethod = HostString(REFHOST_CALL*)(const char*, int32_t);

std::string BytesOf(HostString s) { return s ? std::string(s->buffer + 1, static_cast<size_t>(s->length)) : ""; }

// Where the separator matches, by the plain reference's scanning step, to
// check the plug-in's answers. The texts hold no zero byte.
std::vector<size_t> Matches(const std::string& text, const std::string& sep) {
  return reference::WalkOf(text.c_str(), sep.c_str()).matches;
}

// The inputs: 16 MiB of ASCII CSV and of Shift_JIS text, from files or made.
struct Inputs {
  std::string csv, sjis;
  int runs = 7;
  int table = 0;  // the one table to print; 0: all of them
};

bool ParseArguments(int argc, char** argv, Inputs* in) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "--csv" || arg == "--sjis") && i + 1 < argc) {
      if (!ReadFile(argv[++i], arg == "--csv" ? &in->csv : &in->sjis)) {
        std::fprintf(stderr, "dllbench: cannot read %s\n", argv[i]);
        return false;
      }
    } else if (arg == "--runs" && i + 1 < argc) {
      in->runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--table" && i + 1 < argc) {
      in->table = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: dllbench [--csv FILE] [--sjis FILE] [--runs N] [--table N]\n");
      return false;
    }
  }
  if (in->csv.empty()) in->csv = bench::AsciiCsv(kSize);
  if (in->sjis.empty()) in->sjis = bench::ShiftJisText(kSize);
  // The field methods read zero-terminated texts: a zero byte would end them.
  std::replace(in->csv.begin(), in->csv.end(), '\0', ' ');
  std::replace(in->sjis.begin(), in->sjis.end(), '\0', ' ');
  return true;
}

// The methods timed, each through the routine it registered.
struct Methods {
  CountMethod countFields;
  FieldMethod nthField;
  StringMethod encode, decode, removeCRLF;
  FieldMethod fieldAt;
  TopMethod nthFieldtop, nextFieldtop;
  FieldMethod csvFieldAt;
  TopMethod nextCSVFieldtop, nextCSVRecordtop;
};

Methods Routines(refhost::Host& host) {
  auto routine = [&](const char* name) -> void* {
    const refhost::Registration* method = host.Find(name);
    if (!method) {
      std::fprintf(stderr, "dllbench: %s is not registered\n", name);
      std::exit(1);
    }
    return const_cast<void*>(method->record.routine);
  };
  return {reinterpret_cast<CountMethod>(routine("Zo_CountFields")),
          reinterpret_cast<FieldMethod>(routine("Zo_NthField")),
          reinterpret_cast<StringMethod>(routine("vep_Base64Encode")),
          reinterpret_cast<StringMethod>(routine("vep_Base64Decode")),
          reinterpret_cast<StringMethod>(routine("vep_RemoveCRLF")),
          reinterpret_cast<FieldMethod>(routine("Zo_FieldAt")),
          reinterpret_cast<TopMethod>(routine("Zo_NthFieldtop")),
          reinterpret_cast<TopMethod>(routine("Zo_NextFieldtop")),
          reinterpret_cast<FieldMethod>(routine("Zo_CSVFieldAt")),
          reinterpret_cast<TopMethod>(routine("Zo_NextCSVFieldtop")),
          reinterpret_cast<TopMethod>(routine("Zo_NextCSVRecordtop"))};
}

volatile int32_t sink;

// The yardstick of a figure: seconds taken by the fastest of `runs` copies
// of `source` with memcpy, into one destination that every copy writes
// again, so that it is warm. Timed beside each figure, so that a drift of
// the machine's speed meets the figure and its yardstick alike.
double CopySeconds(const std::string& source, int runs) {
  static std::vector<char> destination;
  if (destination.size() < source.size()) destination.assign(source.size(), 1);
  return Fastest(runs, [&] {
    std::memcpy(destination.data(), source.data(), source.size());
    asm volatile("" : : "r"(destination.data()) : "memory");
  });
}

// The first table: each method on 16 MiB as a fraction of memcpy's speed,
// next to its goal. Gives whether every answer was right.
bool PrintLargeInputs(refhost::Host& host, const Methods& m, const Inputs& in) {
  const std::string& csv = in.csv;
  const std::string& sjis = in.sjis;
  const int runs = in.runs;
  // The arguments, made once. The Base64 text to decode is 16 MiB long.
  HostString csvString = host.MakeString(csv), sjisString = host.MakeString(sjis);
  HostString comma = host.MakeString(","), crlf = host.MakeString("\r\n"), absent = host.MakeString("|");
  std::string oneField(csv);
  std::replace(oneField.begin(), oneField.end(), '|', ' ');
  HostString oneFieldString = host.MakeString(oneField);
  std::string plain = csv.substr(0, csv.size() / 4 * 3);
  std::string base64 = bench::Base64Of(plain);
  HostString base64String = host.MakeString(base64);
  const int32_t csvFields = static_cast<int32_t>(Matches(csv, ",").size() + 1);
  const int32_t sjisFields = static_cast<int32_t>(Matches(sjis, ",").size() + 1);

  // The same characters divided by the double-byte separators, and a field
  // nine tenths of the way into each.
  struct DoubleByte {
    const char* name;
    std::string text, late;
    HostString string, sep;
    int32_t fields, lateNumber;
  };
  std::vector<DoubleByte> doubleByte;
  for (const char* sep : {kIdeographicComma, kWideSpace}) {
    DoubleByte d{};
    d.name = sep == kIdeographicComma ? "ideographic comma" : "full-width space";
    d.text = bench::ShiftJisText(kSize, 3, sep);
    std::vector<size_t> matches = Matches(d.text, sep);
    d.fields = static_cast<int32_t>(matches.size() + 1);
    d.lateNumber = d.fields / 10 * 9 + 1;
    const size_t start = matches[d.lateNumber - 2] + 2;
    d.late = d.text.substr(start, matches[d.lateNumber - 1] - start);
    d.string = host.MakeString(d.text);
    d.sep = host.MakeString(sep);
    doubleByte.push_back(std::move(d));
  }
  std::vector<size_t> lineEnds = Matches(csv, "\r\n");
  lineEnds.push_back(csv.size());
  const int32_t middle = static_cast<int32_t>(lineEnds.size() / 2 + 1);
  const size_t middleStart = middle > 1 ? lineEnds[middle - 2] + 2 : 0;
  const std::string middleLine = csv.substr(middleStart, lineEnds[middle - 1] - middleStart);
  const std::string csvWithoutCRLF = reference::RemoveCRLF(csv);

  // Fresh memory: a large block comes from the system on every allocation,
  // and its first write costs a page fault per page. The time to allocate n
  // bytes, write them once and free them bounds every method that takes a
  // block of its own and returns a string that the host copies into another.
  auto freshSeconds = [&](size_t n) {
    return Fastest(runs, [&] {
      char* block = static_cast<char*>(std::malloc(n));
      if (!block) return;
      std::memset(block, 1, n);
      asm volatile("" : : "r"(block) : "memory");
      std::free(block);
    });
  };

  // Each figure: the call that is timed, and the check of its answer, made
  // once outside the time taken. The figure counts the whole input as the
  // bytes processed, even where the method reads only part of it (the middle
  // line: the method reads the whole text to its end, then scans to the
  // middle), and sets it against memcpy of its input, timed beside it.
  // `fresh` is the memory the call takes and writes: its own block and the
  // host's copy of the result.
  struct Figure {
    std::string what;
    double goal;
    double fraction = 0;  // of memcpy's speed
    double bound = 0;     // the most that taking its fresh memory leaves; 0: takes none
    bool correct = false;
  };
  std::vector<Figure> figures;
  auto measure = [&](const char* what, double goal, const std::string& input, size_t fresh,
                     const std::function<void()>& call, const std::function<bool()>& check) {
    Figure figure{what, goal};
    const double seconds = Fastest(runs, call), copySeconds = CopySeconds(input, runs);
    figure.fraction = copySeconds / seconds;
    if (fresh) figure.bound = copySeconds / freshSeconds(fresh);
    refhost::Host results;
    figure.correct = check();
    figures.push_back(figure);
  };
  const size_t encoded = (csv.size() + 2) / 3 * 4, decoded = plain.size();
  // clang-format off
  measure("Zo_CountFields, ASCII CSV, \",\"", 0.5, csv, 0, [&] { sink = m.countFields(csvString, comma); },
          [&] { return m.countFields(csvString, comma) == csvFields; });
  measure("Zo_CountFields, Shift_JIS text, \",\"", 0.8, sjis, 0, [&] { sink = m.countFields(sjisString, comma); },
          [&] { return m.countFields(sjisString, comma) == sjisFields; });
  for (DoubleByte& d : doubleByte) {
    measure(("Zo_CountFields, Shift_JIS, " + std::string(d.name)).c_str(), 0.6, d.text, 0,
            [&] { sink = m.countFields(d.string, d.sep); }, [&] { return m.countFields(d.string, d.sep) == d.fields; });
    measure("Zo_NthField, a late field of the same", 0.6, d.text, 0,
            [&] { m.nthField(d.string, d.sep, d.lateNumber); },
            [&] { return BytesOf(m.nthField(d.string, d.sep, d.lateNumber)) == d.late; });
  }
  measure("Zo_NthField, one 16 MiB field", 0.25, oneField, oneField.size(),
          [&] { m.nthField(oneFieldString, absent, 1); },
          [&] { return BytesOf(m.nthField(oneFieldString, absent, 1)) == oneField; });
  measure("Zo_NthField, middle line of the CSV, CR-LF", 0.4, csv, 0, [&] { m.nthField(csvString, crlf, middle); },
          [&] { return BytesOf(m.nthField(csvString, crlf, middle)) == middleLine; });
  measure("vep_Base64Encode, 16 MiB of CSV", 0.3, csv, 2 * encoded, [&] { m.encode(csvString); },
          [&] { return BytesOf(m.encode(csvString)) == bench::Base64Of(csv); });
  measure("vep_Base64Decode, 16 MiB of Base64", 0.3, base64, 2 * decoded, [&] { m.decode(base64String); },
          [&] { return BytesOf(m.decode(base64String)) == plain; });
  measure("vep_RemoveCRLF, ASCII CSV", 0.4, csv, csv.size() + csvWithoutCRLF.size(),
          [&] { m.removeCRLF(csvString); }, [&] { return BytesOf(m.removeCRLF(csvString)) == csvWithoutCRLF; });
  // clang-format on

  std::printf("%-46s %9s %6s %6s %7s\n", "method and input", "fraction", "goal", "", "bound");
  bool allCorrect = true;
  for (const Figure& f : figures) {
    std::string bound = f.bound > 0 ? std::to_string(f.bound).substr(0, 5) : "-";
    std::printf("%-46s %9.3f %6.2f %6s %7s%s\n", f.what.c_str(), f.fraction, f.goal,
                f.fraction >= f.goal ? "met" : "MISSED", bound.c_str(), f.correct ? "" : "  WRONG RESULT");
    allCorrect = allCorrect && f.correct;
  }
  return allCorrect;
}

// The second table: short calls on warm memory, as a program calls the
// methods in a loop over many texts. Each run makes one call in a host of its
// own, which frees the call's string when the run is over, so that the heap
// hands the same blocks out again and every byte touched is already in the
// caches. A call is too short for the clock under wine, so it is timed in
// processor ticks. Runs of the call and of its yardstick take turns, and
// each is the fastest of many: a drift of the machine's speed meets both
// alike. Decoding one line of Base64 is set against building its result
// string, the 16 KiB calls against memcpy of 16 KiB between warm buffers.
bool PrintShortCalls(refhost::Host& host, const Methods& m, const Inputs& in) {
  const std::string& csv = in.csv;
  auto build = reinterpret_cast<BuildMethod>(refhost::Host::Resolve("REALBuildString"));
  const int warmRuns = 300 * in.runs;
  auto ticks = [](const std::function<void()>& call) {
    refhost::Host results;
    const uint64_t start = __rdtsc();
    call();
    return static_cast<uint64_t>(__rdtsc() - start);
  };
  // The fastest ticks of each of the calls, taking turns.
  auto fastest = [&](std::vector<std::function<void()>> calls) {
    std::vector<uint64_t> best(calls.size(), UINT64_MAX);
    for (int i = 0; i < warmRuns; ++i)
      for (size_t c = 0; c < calls.size(); ++c) best[c] = std::min<uint64_t>(best[c], ticks(calls[c]));
    return best;
  };
  constexpr size_t kWarm = 16 << 10;
  const std::string warmCsv = csv.substr(0, kWarm);
  const std::string warmPlain = csv.substr(0, kWarm / 4 * 3);
  const std::string warmBase64 = bench::Base64Of(warmPlain);  // 16 KiB
  const std::string warmEncoded = bench::Base64Of(warmCsv);
  HostString warmCsvString = host.MakeString(warmCsv), warmBase64String = host.MakeString(warmBase64);
  const std::string warmCsvWithoutCRLF = reference::RemoveCRLF(warmCsv);
  const std::string linePlain = csv.substr(0, 57);
  const std::string lineBase64 = bench::Base64Of(linePlain);  // 76 characters, one line of a mail
  HostString lineString = host.MakeString(lineBase64);
  std::vector<char> warmTarget(kWarm, 1);
  auto copy = [&] {
    std::memcpy(warmTarget.data(), warmCsv.data(), kWarm);
    asm volatile("" : : "r"(warmTarget.data()) : "memory");
  };

  struct WarmFigure {
    std::string what, yardstick;
    double goal, fraction, bound;
    bool correct;
  };
  std::vector<WarmFigure> warm;
  // bound: the fraction left if the call did nothing but have the host build
  // its result. The yardstick is memcpy, or else that building itself.
  auto measureWarm = [&](const char* what, bool byCopy, double goal, const std::string& result, HostString argument,
                         StringMethod method) {
    WarmFigure f{what, byCopy ? "memcpy 16 KiB" : "its result built", goal, 0, 0, false};
    auto building = [&] { build(result.data(), static_cast<int32_t>(result.size())); };
    std::vector<uint64_t> t = fastest({[&] { method(argument); }, building, copy});
    const double yardstick = static_cast<double>(byCopy ? t[2] : t[1]);
    f.fraction = yardstick / static_cast<double>(t[0]);
    f.bound = yardstick / static_cast<double>(t[1]);
    refhost::Host results;
    f.correct = BytesOf(method(argument)) == result;
    warm.push_back(f);
  };
  measureWarm("vep_Base64Encode, 16 KiB of CSV", true, 0.21, warmEncoded, warmCsvString, m.encode);
  measureWarm("vep_Base64Decode, 16 KiB of Base64", true, 0.21, warmPlain, warmBase64String, m.decode);
  measureWarm("vep_RemoveCRLF, 16 KiB of CSV", true, 0.35, warmCsvWithoutCRLF, warmCsvString, m.removeCRLF);
  measureWarm("vep_Base64Decode, 76 characters", false, 0.9, linePlain, lineString, m.decode);

  std::printf("\nshort calls on warm memory, each as the fraction of its yardstick's time\n");
  std::printf("bound: the fraction left if the method did nothing but have the host build its result\n\n");
  std::printf("%-40s %-26s %9s %6s %6s %7s\n", "method and input", "yardstick", "fraction", "goal", "", "bound");
  bool allCorrect = true;
  for (const WarmFigure& f : warm) {
    std::printf("%-40s %-26s %9.3f %6.2f %6s %7.3f%s\n", f.what.c_str(), f.yardstick.c_str(), f.fraction, f.goal,
                f.fraction >= f.goal ? "met" : "MISSED", f.bound, f.correct ? "" : "  WRONG RESULT");
    allCorrect = allCorrect && f.correct;
  }
  return allCorrect;
}

// The third table: long self-similar separators, text of "a" with a separator
// of "a"s and one "b", where every byte is a candidate that matches far. The
// time must not grow with the separator's length.
bool PrintSelfSimilar(refhost::Host& host, const Methods& m, int runs) {
  struct SelfSimilar {
    const char* what;
    size_t text, sep;
    double seconds = 0;
    bool correct = false;
  };
  SelfSimilar selfSimilar[] = {{"4 MiB, separator of 20 bytes", 4 << 20, 20},
                               {"4 MiB, separator of 2,000 bytes", 4 << 20, 2000},
                               {"16 MiB, separator of 4,000 bytes", 16 << 20, 4000}};
  for (SelfSimilar& c : selfSimilar) {
    HostString text = host.MakeString(std::string(c.text, 'a'));
    HostString sep = host.MakeString(std::string(c.sep - 1, 'a') + "b");
    c.seconds = Fastest(runs, [&] { sink = m.countFields(text, sep); });
    c.correct = m.countFields(text, sep) == 1;
  }
  std::printf("\nZo_CountFields on text of \"a\" with a separator of \"a\"s and one \"b\" (fastest run)\n");
  bool allCorrect = true;
  for (const SelfSimilar& c : selfSimilar) {
    std::printf("%-46s %9.2f ms%s\n", c.what, c.seconds * 1e3, c.correct ? "" : "  WRONG RESULT");
    allCorrect = allCorrect && c.correct;
  }
  const double ratio = selfSimilar[1].seconds / selfSimilar[0].seconds;
  std::printf("%-46s %9.2f times the time (goal at most 2) %s\n", "2,000 bytes against 20", ratio,
              ratio <= 2 ? "met" : "MISSED");
  return allCorrect;
}

// The yardstick of the by-size figures: seconds taken by the fastest of
// `runs` batches of `batch` copies of `text` with memcpy. Both buffers begin
// at a 64-byte boundary: on a short text memcpy's speed depends on where its
// buffers lie, which moves with whatever the process allocated before, and
// every figure of the row would move with it.
double BatchCopySeconds(const std::string& text, int batch, int runs) {
  const size_t n = text.size();
  std::vector<char> buffers(2 * n + 128, 1);
  const auto aligned = [](char* p) { return p + (64 - reinterpret_cast<uintptr_t>(p) % 64) % 64; };
  char* from = aligned(buffers.data());
  char* to = aligned(from + n);
  std::memcpy(from, text.data(), n);
  return Fastest(runs, [&] {
    for (int k = 0; k < batch; ++k) {
      std::memcpy(to, from, n);
      asm volatile("" : : "r"(to) : "memory");
    }
  });
}

// The fourth table: the double-byte separators at three sizes, each call
// against memcpy of the same number of bytes; a small text's calls are timed
// in batches.
void PrintShiftJisBySize(refhost::Host& host, const Methods& m, int runs) {
  std::printf("\nShift_JIS text by size, as a fraction of memcpy of the same size\n");
  std::printf("%-46s %9s %9s %9s\n", "method and separator", "16 KiB", "1 MiB", "16 MiB");
  const size_t sizes[] = {16 << 10, 1 << 20, 16 << 20};
  for (const char* sep : {kIdeographicComma, kWideSpace}) {
    const std::string name = sep == kIdeographicComma ? "ideographic comma" : "full-width space";
    double count[3], late[3];
    for (int i = 0; i < 3; ++i) {
      const size_t n = sizes[i];
      const int batch = static_cast<int>(kSize / n);
      const std::string text = bench::ShiftJisText(n, 3, sep);
      const int32_t lateNumber = static_cast<int32_t>(Matches(text, sep).size() + 1) / 10 * 9 + 1;
      HostString t = host.MakeString(text), s = host.MakeString(sep);
      const double copying = BatchCopySeconds(text, batch, runs);
      // clang-format off
      count[i] = copying / Fastest(runs, [&] {
        for (int k = 0; k < batch; ++k) sink = m.countFields(t, s);
      });
      late[i] = copying / Fastest(runs, [&] {
        for (int k = 0; k < batch; ++k) m.nthField(t, s, lateNumber);
      });
      // clang-format on
    }
    std::printf("%-46s %9.3f %9.3f %9.3f\n", ("Zo_CountFields, " + name).c_str(), count[0], count[1], count[2]);
    std::printf("%-46s %9.3f %9.3f %9.3f\n", ("Zo_NthField, late field, " + name).c_str(), late[0], late[1], late[2]);
  }
  // The count of "," in the same text and in ASCII CSV: what the character
  // starts cost the count.
  for (const bool japanese : {true, false}) {
    double count[3];
    for (int i = 0; i < 3; ++i) {
      const size_t n = sizes[i];
      const int batch = static_cast<int>(kSize / n);
      const std::string text = japanese ? bench::ShiftJisText(n) : bench::AsciiCsv(n);
      HostString t = host.MakeString(text), s = host.MakeString(",");
      const double copying = BatchCopySeconds(text, batch, runs);
      // clang-format off
      count[i] = copying / Fastest(runs, [&] {
        for (int k = 0; k < batch; ++k) sink = m.countFields(t, s);
      });
      // clang-format on
    }
    std::printf("%-46s %9.3f %9.3f %9.3f\n", japanese ? "Zo_CountFields, \",\"" : "Zo_CountFields, \",\", ASCII CSV",
                count[0], count[1], count[2]);
  }
}

// The text of field n by the plain scanning step, given its matches (Matches),
// empty beyond the last field.
std::string FieldOf(const std::string& text, const std::string& sep, const std::vector<size_t>& matches, size_t n) {
  if (n > matches.size() + 1) return "";
  const size_t start = n == 1 ? 0 : matches[n - 2] + sep.size();
  const size_t end = n <= matches.size() ? matches[n - 1] : text.size();
  return text.substr(start, end - start);
}

// The fifth table: the inputs made to slow the field methods down
// (bench::Attacks), on texts of 4 MiB, each method's time as a multiple of
// memcpy's of its text and separator, timed beside it: at most 80 times. Zo_NthField
// takes a field nine tenths of the way into the text, or, in a text without
// a match, field 2, which the whole text is scanned for. Japanese text with
// the ideographic comma stays within 4 times the time of CSV with ",". Gives
// whether every answer was right.
bool PrintAttacks(refhost::Host& host, const Methods& m, int runs) {
  constexpr size_t kAttack = 4 << 20;
  constexpr double kMost = 80, kJapanese = 4;
  std::printf(
      "\nInputs made to slow the field methods, 4 MiB each: time as a multiple of memcpy's of text and separator\n");
  std::printf("%-40s %14s %14s %6s\n", "text and separator", "Zo_CountFields", "Zo_NthField", "goal");
  bool allCorrect = true;
  double csv[2] = {0, 0}, japanese[2] = {0, 0};
  for (const bench::Attack& a : bench::Attacks(kAttack)) {
    const std::vector<size_t> matches = Matches(a.text, a.sep);
    const int32_t fields = static_cast<int32_t>(matches.size() + 1);
    const int32_t late = fields > 1 ? fields / 10 * 9 + 1 : 2;
    const std::string lateField = FieldOf(a.text, a.sep, matches, static_cast<size_t>(late));
    HostString text = host.MakeString(a.text), sep = host.MakeString(a.sep);
    const double copy = CopySeconds(a.text + a.sep, runs);
    const double count = Fastest(runs, [&] { sink = m.countFields(text, sep); }) / copy;
    const double field = Fastest(runs, [&] { m.nthField(text, sep, late); }) / copy;
    bool correct;
    {
      refhost::Host results;
      correct = m.countFields(text, sep) == fields && BytesOf(m.nthField(text, sep, late)) == lateField;
    }
    allCorrect = allCorrect && correct;
    if (a.slug == "csv-comma") csv[0] = count, csv[1] = field;
    if (a.slug == "sjis-ideocomma") japanese[0] = count, japanese[1] = field;
    std::printf("%-40s %13.1fx %13.1fx %5.0fx %s%s\n", a.name.c_str(), count, field, kMost,
                count <= kMost && field <= kMost ? "met" : "MISSED", correct ? "" : "  WRONG RESULT");
  }
  for (int i = 0; i < 2; ++i) {
    const double ratio = csv[i] > 0 ? japanese[i] / csv[i] : 0;
    std::printf("%-40s %9.2f times CSV's (goal at most %.0f) %s\n",
                i == 0 ? "Zo_CountFields, ideographic comma" : "Zo_NthField, ideographic comma", ratio, kJapanese,
                ratio <= kJapanese ? "met" : "MISSED");
  }
  return allCorrect;
}

// The sixth table: the loop over every field, as a program runs it,
//
//   pos = Zo_NthFieldtop(s, sep, 1)
//   While pos > 0
//     f = Zo_FieldAt(s, sep, pos)
//     pos = Zo_NextFieldtop(s, sep, pos)
//   Wend
//
// on 16 MiB of CSV by "," and of Shift_JIS by the ideographic comma, and on
// 4 MiB and 1 MiB of CSV, against the least that any loop must do: have the
// host build each field's string, from the field's bytes where they stand,
// timed beside it (the two take turns, the fastest run of each counts). At
// 1 MiB the loop by number, Zo_NthField for every field number up to
// Zo_CountFields, runs once for the speed-up. Gives whether every loop gave
// every field.
bool PrintFieldLoops(refhost::Host& host, const Methods& m, const Inputs& in) {
  auto build = reinterpret_cast<BuildMethod>(refhost::Host::Resolve("REALBuildString"));
  struct Loop {
    std::string what, text, sep;
    double goal;  // the most the loop may cost, as a multiple of building; 0: none
    double byPosition = 1e30, building = 1e30, byNumber = 0;
    size_t fields = 0;
    bool correct = false;
  };
  std::vector<Loop> loops = {
      {"16 MiB of CSV, \",\"", in.csv, ",", 1.3},
      {"16 MiB of Shift_JIS, ideographic comma", bench::ShiftJisText(kSize, 3, kIdeographicComma), kIdeographicComma,
       1.25},
      {"4 MiB of CSV, \",\"", in.csv.substr(0, 4 << 20), ",", 0},
      {"1 MiB of CSV, \",\"", in.csv.substr(0, 1 << 20), ",", 0},
  };
  for (Loop& l : loops) {
    HostString text = host.MakeString(l.text), sep = host.MakeString(l.sep);
    const std::vector<size_t> matches = Matches(l.text, l.sep);
    l.fields = matches.size() + 1;
    std::vector<const char*> starts;
    std::vector<int32_t> sizes;
    for (size_t k = 0, start = 0; k < l.fields; ++k) {
      const size_t end = k < matches.size() ? matches[k] : l.text.size();
      starts.push_back(text->buffer + 1 + start);
      sizes.push_back(static_cast<int32_t>(end - start));
      start = end + l.sep.size();
    }
    // Each field's string is freed as the next one is made, as a program's
    // runtime frees f's old string when f takes the next field: the host then
    // holds one field at a time, not every field of the text.
    auto byPosition = [&] {
      refhost::Host strings;
      for (int32_t pos = m.nthFieldtop(text, sep, 1); pos > 0; pos = m.nextFieldtop(text, sep, pos))
        strings.Release(m.fieldAt(text, sep, pos));
    };
    auto building = [&] {
      refhost::Host strings;
      for (size_t k = 0; k < l.fields; ++k) strings.Release(build(starts[k], sizes[k]));
    };
    for (int i = 0; i < in.runs; ++i) {
      l.byPosition = std::min(l.byPosition, Fastest(1, byPosition));
      l.building = std::min(l.building, Fastest(1, building));
    }
    {
      refhost::Host results;
      size_t k = 0;
      bool same = true;
      for (int32_t pos = m.nthFieldtop(text, sep, 1); pos > 0 && same; pos = m.nextFieldtop(text, sep, pos), ++k) {
        HostString f = m.fieldAt(text, sep, pos);
        same = k < l.fields && f && f->length == sizes[k] && std::memcmp(f->buffer + 1, starts[k], sizes[k]) == 0;
      }
      l.correct = same && k == l.fields;
    }
    if (l.text.size() == (1u << 20)) {
      auto byNumber = [&] {
        const int32_t count = m.countFields(text, sep);
        for (int32_t k = 1; k <= count; ++k) m.nthField(text, sep, k);
      };
      l.byNumber = Fastest(1, byNumber);
    }
  }

  std::printf("\nThe loop over every field by position (Zo_FieldAt and Zo_NextFieldtop), against building each\n");
  std::printf("field's string, the least any loop must do (fastest of %d runs each, taking turns)\n\n", in.runs);
  std::printf("%-40s %9s %8s %8s %8s %9s %6s\n", "text and separator", "fields", "loop s", "build s", "ns/field",
              "multiple", "goal");
  bool allCorrect = true;
  for (const Loop& l : loops) {
    const double multiple = l.byPosition / l.building;
    char goal[32] = "";
    if (l.goal > 0) std::snprintf(goal, sizeof goal, "%5.2fx %s", l.goal, multiple <= l.goal ? "met" : "MISSED");
    std::printf("%-40s %9zu %8.3f %8.3f %8.1f %8.2fx %s%s\n", l.what.c_str(), l.fields, l.byPosition, l.building,
                l.byPosition / static_cast<double>(l.fields) * 1e9, multiple, goal, l.correct ? "" : "  WRONG RESULT");
    allCorrect = allCorrect && l.correct;
  }
  const double growth = loops[0].byPosition / loops[2].byPosition;
  std::printf("%-40s %9.2f times the time (goal at most 5) %s\n", "by position, 16 MiB against 4 MiB of CSV", growth,
              growth <= 5 ? "met" : "MISSED");
  const Loop& small = loops[3];
  const double speedUp = small.byNumber / small.byPosition;
  std::printf("%-40s %9.3f s against %.4f s by position: %.0f times as fast (goal at least 50) %s\n",
              "by number, 1 MiB of CSV (one run)", small.byNumber, small.byPosition, speedUp,
              speedUp >= 50 ? "met" : "MISSED");
  return allCorrect;
}

// The seventh table: the loop over every record and field of quoted CSV, as
// a program runs it,
//
//   rec = 1
//   While rec > 0
//     pos = rec
//     While pos > 0
//       f = Zo_CSVFieldAt(s, ",", pos)
//       pos = Zo_NextCSVFieldtop(s, ",", pos)
//     Wend
//     rec = Zo_NextCSVRecordtop(s, ",", rec)
//   Wend
//
// on 16 MiB and 4 MiB of quoted CSV of Japanese text, minimal quoting and
// every field quoted, against the least that any loop must do: have the host
// build each field's string, from the field's text ready in memory, timed
// beside it (the two take turns, the fastest run of each counts). Gives
// whether every loop gave every field.
bool PrintCsvLoops(refhost::Host& host, const Methods& m, int runs) {
  auto build = reinterpret_cast<BuildMethod>(refhost::Host::Resolve("REALBuildString"));
  struct Loop {
    std::string what, text;
    double goal;  // the most the loop may cost, as a multiple of building; 0: none
    double loop = 1e30, building = 1e30;
    size_t fields = 0;
    bool correct = false;
  };
  std::vector<Loop> loops = {
      {"16 MiB, minimal quoting", bench::QuotedJapaneseCsv(kSize, false), 1.2},
      {"16 MiB, every field quoted", bench::QuotedJapaneseCsv(kSize, true), 1.2},
      {"4 MiB, minimal quoting", bench::QuotedJapaneseCsv(kSize / 4, false), 0},
      {"4 MiB, every field quoted", bench::QuotedJapaneseCsv(kSize / 4, true), 0},
  };
  for (Loop& l : loops) {
    HostString text = host.MakeString(l.text), sep = host.MakeString(",");
    // Every field's text, by the reference, one after another in `fields`.
    std::string fields;
    std::vector<size_t> offsets = {0};
    for (size_t at = 0;;) {
      const reference::CsvRead r = reference::CsvReadField(l.text, ",", at);
      fields += r.text;
      offsets.push_back(fields.size());
      if (r.stop == reference::CsvStop::kText || r.after == l.text.size()) break;
      at = r.after;
    }
    l.fields = offsets.size() - 1;
    // Each field's string freed as the next one is made, as in the field loop.
    auto loop = [&] {
      refhost::Host strings;
      for (int32_t rec = 1; rec > 0; rec = m.nextCSVRecordtop(text, sep, rec))
        for (int32_t pos = rec; pos > 0; pos = m.nextCSVFieldtop(text, sep, pos))
          strings.Release(m.csvFieldAt(text, sep, pos));
    };
    auto building = [&] {
      refhost::Host strings;
      for (size_t k = 0; k < l.fields; ++k)
        strings.Release(build(fields.data() + offsets[k], static_cast<int32_t>(offsets[k + 1] - offsets[k])));
    };
    for (int i = 0; i < runs; ++i) {
      l.loop = std::min(l.loop, Fastest(1, loop));
      l.building = std::min(l.building, Fastest(1, building));
    }
    refhost::Host results;
    size_t k = 0;
    bool same = true;
    for (int32_t rec = 1; rec > 0 && same; rec = m.nextCSVRecordtop(text, sep, rec)) {
      for (int32_t pos = rec; pos > 0 && same; pos = m.nextCSVFieldtop(text, sep, pos), ++k) {
        HostString f = m.csvFieldAt(text, sep, pos);
        const size_t size = k < l.fields ? offsets[k + 1] - offsets[k] : 0;
        same = k < l.fields && (f ? static_cast<size_t>(f->length) : 0) == size &&
               (size == 0 || std::memcmp(f->buffer + 1, fields.data() + offsets[k], size) == 0);
      }
    }
    l.correct = same && k == l.fields;
  }

  std::printf("\nThe loop over every record and field of quoted CSV of Japanese text (Zo_CSVFieldAt,\n");
  std::printf("Zo_NextCSVFieldtop, Zo_NextCSVRecordtop), against building each field's string, the least any\n");
  std::printf("loop must do (fastest of %d runs each, taking turns)\n\n", runs);
  std::printf("%-40s %9s %8s %8s %8s %9s %6s\n", "text", "fields", "loop s", "build s", "ns/field", "multiple", "goal");
  bool allCorrect = true;
  for (const Loop& l : loops) {
    const double multiple = l.loop / l.building;
    char goal[32] = "";
    if (l.goal > 0) std::snprintf(goal, sizeof goal, "%5.2fx %s", l.goal, multiple <= l.goal ? "met" : "MISSED");
    std::printf("%-40s %9zu %8.3f %8.3f %8.1f %8.2fx %s%s\n", l.what.c_str(), l.fields, l.loop, l.building,
                l.loop / static_cast<double>(l.fields) * 1e9, multiple, goal, l.correct ? "" : "  WRONG RESULT");
    allCorrect = allCorrect && l.correct;
  }
  // The building's own growth, and the methods' (the loop's time less the
  // building's), beside the loop's.
  for (size_t i = 0; i < 2; ++i) {
    const Loop &big = loops[i], &small = loops[i + 2];
    const double growth = big.loop / small.loop;
    std::printf("%-40s %9.2f times the time (goal at most 5) %s; building %.2f times, the methods' own %.2f times\n",
                i == 0 ? "16 MiB against 4 MiB, minimal quoting" : "16 MiB against 4 MiB, every field quoted", growth,
                growth <= 5 ? "met" : "MISSED", big.building / small.building,
                (big.loop - big.building) / (small.loop - small.building));
  }
  return allCorrect;
}

}  // namespace

int main(int argc, char** argv) {
  Inputs in;
  if (!ParseArguments(argc, argv, &in)) return 2;

  refhost::Host host;
  auto fieldtext = refhost::Module::Load(refhost::PluginPath("fieldtext"), refhost::LoadMode::Normal);
  auto textcodec = refhost::Module::Load(refhost::PluginPath("textcodec"), refhost::LoadMode::Normal);
  if (!fieldtext || !textcodec) {
    std::fprintf(stderr, "dllbench: %s\n", (fieldtext ? textcodec : fieldtext).error().message.c_str());
    return 1;
  }
  (*fieldtext)->Start(host);
  (*textcodec)->Start(host);
  const Methods methods = Routines(host);

  std::printf("kernels: %s, the best that this machine runs\n", simd::LevelName(simd::Detect()));
  std::printf("each figure as a fraction of the speed of memcpy of its input, timed beside it (fastest of %d runs)\n",
              in.runs);
  std::printf("bound: the fraction left if the method did nothing but take and write its fresh memory\n\n");
  auto print = [&](int table) { return in.table == 0 || in.table == table; };
  bool allCorrect = true;
  if (print(1)) allCorrect = PrintLargeInputs(host, methods, in) && allCorrect;
  if (print(2)) allCorrect = PrintShortCalls(host, methods, in) && allCorrect;
  if (print(3)) allCorrect = PrintSelfSimilar(host, methods, in.runs) && allCorrect;
  if (print(4)) PrintShiftJisBySize(host, methods, in.runs);
  if (print(5)) allCorrect = PrintAttacks(host, methods, in.runs) && allCorrect;
  if (print(6)) allCorrect = PrintFieldLoops(host, methods, in) && allCorrect;
  if (print(7)) allCorrect = PrintCsvLoops(host, methods, in.runs) && allCorrect;
  return allCorrect ? 0 : 1;
}

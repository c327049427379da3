// The cores natively, side by side with their peers in one run: Base64
// against OpenSSL's EVP_EncodeBlock/EVP_DecodeBlock and memcpy, the field
// scanner against a memchr-based scan and memcpy (and the loop over every
// field by position against a memmem-based loop, and the loop over quoted
// CSV against the plain reference read a byte at a time), CR-LF removal
// against memcpy. Each case runs at 100 B, 16 KiB, 64 KiB, 1 MiB and 16 MiB (the
// Shift_JIS texts divided by double-byte separators at 16 KiB, 1 MiB and
// 16 MiB, the inputs made to slow the field methods down at 4 MiB), with
// the kernels picked at first use ("ours") and with the scalar ones
// ("scalar"). A summary at the end gives MB/s, the fastest of five
// repetitions, and the ratios to the peer and to memcpy.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench/inputs.h"
#include "fieldtext/csv.h"
#include "fieldtext/fields.h"
#include "fieldtext/kernels.h"
#include "simd/cpu.h"
#include "textcodec/codec.h"
#include "testsupport/csvreference.h"
#include "textcodec/kernels.h"

namespace {

const std::vector<size_t> kSizes = {100, 16 << 10, 64 << 10, 1 << 20, 16 << 20};
const std::vector<size_t> kDoubleByteSizes = {16 << 10, 1 << 20, 16 << 20};
const std::vector<size_t> kAttackSizes = {4 << 20};

// The inputs made to slow the field methods down, at 4 MiB, made once.
const std::vector<bench::Attack>& Attacks() {
  static const std::vector<bench::Attack> attacks = bench::Attacks(4 << 20);
  return attacks;
}

using bench::kIdeographicComma;
using bench::kWideSpace;

std::string SizeName(size_t n) {
  if (n >= (1 << 20)) return std::to_string(n >> 20) + "MiB";
  if (n >= (1 << 10)) return std::to_string(n >> 10) + "KiB";
  return std::to_string(n) + "B";
}

// Every input of one size, made once.
struct Inputs {
  std::string bytes, base64, csv, sjis;
  std::string sjisByComma, sjisBySpace;    // divided by kIdeographicComma, kWideSpace
  std::string quotedMinimal, quotedEvery;  // quoted CSV of Japanese text
};

const Inputs& InputsOf(size_t n) {
  static std::map<size_t, Inputs> all;
  auto it = all.find(n);
  if (it == all.end())
    it = all.emplace(n, Inputs{bench::RandomBytes(n), bench::Base64Text(n / 4 * 4), bench::AsciiCsv(n),
                               bench::ShiftJisText(n), bench::ShiftJisText(n, 3, kIdeographicComma),
                               bench::ShiftJisText(n, 3, kWideSpace), bench::QuotedJapaneseCsv(n, false),
                               bench::QuotedJapaneseCsv(n, true)})
             .first;
  return it->second;
}

// One buffer for every result, large enough for all of them.
unsigned char* Output() {
  static std::vector<unsigned char> out((16 << 20) / 3 * 4 + 64);
  return out.data();
}

// ---- peers -----------------------------------------------------------------

// The separator count the plain C way: one memchr per match.
size_t MemchrCount(std::string_view text, char sep) {
  size_t count = 1;
  const char* p = text.data();
  const char* end = p + text.size();
  while ((p = static_cast<const char*>(std::memchr(p, sep, static_cast<size_t>(end - p))))) {
    ++count;
    ++p;
  }
  return count;
}

// The separator count with one memmem per match: the plain C way, though
// blind to double-byte characters.
size_t MemmemCount(std::string_view text, std::string_view sep) {
  size_t count = 1;
  const char* p = text.data();
  const char* end = p + text.size();
  while ((p = static_cast<const char*>(memmem(p, static_cast<size_t>(end - p), sep.data(), sep.size())))) {
    ++count;
    p += sep.size();
  }
  return count;
}

// Field n, found with memmem as MemmemCount counts, then copied. Gives the
// field's length.
size_t MemmemNthField(std::string_view text, std::string_view sep, size_t n, unsigned char* out) {
  const char* start = text.data();
  const char* end = start + text.size();
  for (size_t field = 1; field < n; ++field) {
    const char* m = static_cast<const char*>(memmem(start, static_cast<size_t>(end - start), sep.data(), sep.size()));
    if (!m) return 0;
    start = m + sep.size();
  }
  const char* m = static_cast<const char*>(memmem(start, static_cast<size_t>(end - start), sep.data(), sep.size()));
  if (m) end = m;
  std::memcpy(out, start, static_cast<size_t>(end - start));
  return static_cast<size_t>(end - start);
}

// Field n split by CR-LF, the plain C way: memchr for each CR, then a copy
// of the field. Gives the field's length.
size_t MemchrNthLine(std::string_view text, size_t n, unsigned char* out) {
  const char* start = text.data();
  const char* end = start + text.size();
  size_t field = 1;
  for (const char* p = start;;) {
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(end - p)));
    if (!cr) break;
    p = cr + 1;
    if (p == end || *p != '\n') continue;
    if (field == n) {
      end = cr;
      break;
    }
    ++field;
    start = ++p;
  }
  if (field != n) return 0;
  std::memcpy(out, start, static_cast<size_t>(end - start));
  return static_cast<size_t>(end - start);
}

// The loop over every field by position, as a program runs it with
// Zo_FieldAt and Zo_NextFieldtop: at each field start, the field, copied as
// the host copies it, and then the start of the next field, each a call of
// its own. Gives the number of fields.
size_t LoopByPosition(std::string_view text, std::string_view sep) {
  size_t fields = 1;
  for (size_t at = 0;; ++fields) {
    const std::string_view rest = text.substr(at);
    const fieldtext::LeadingField field = fieldtext::FirstField(rest, sep);
    std::memcpy(Output(), rest.data(), field.size);
    const size_t next = fieldtext::FirstField(rest, sep).next;
    if (next == 0) return fields;
    at += next;
  }
}

// The loop over every record and field of quoted CSV, as a program runs it
// with Zo_CSVFieldAt, Zo_NextCSVFieldtop and Zo_NextCSVRecordtop: at each
// field start the field, unquoted into the output as the host copies it,
// then the next field's start; at each record start, the next record's,
// each a call of its own. Gives the number of fields.
size_t CsvLoop(std::string_view text) {
  size_t fields = 0;
  for (size_t rec = 0;;) {
    for (size_t at = rec;; ++fields) {
      const std::string_view rest(text.data() + at, text.size() - at);
      const fieldtext::CsvField f = fieldtext::ReadCsvField(rest, ",");
      if (f.Contiguous())
        std::memcpy(Output(), rest.data() + f.Start(), f.Size());
      else
        fieldtext::CsvFieldText(rest, f, reinterpret_cast<char*>(Output()));
      const fieldtext::CsvField next = fieldtext::ReadCsvField(rest, ",");
      if (next.ending != fieldtext::CsvEnd::kSeparator) break;
      at += next.after;
    }
    const size_t next = fieldtext::NextCsvRecord(std::string_view(text.data() + rec, text.size() - rec), ",");
    if (next == 0) return fields + 1;
    rec += next;
  }
}

// The same loop read by the plain reference, a byte at a time, each field
// once.
size_t CsvReferenceLoop(std::string_view text) {
  size_t fields = 1;
  for (size_t at = 0;; ++fields) {
    const reference::CsvRead r = reference::CsvReadField(text, ",", at);
    std::memcpy(Output(), r.text.data(), r.text.size());
    if (r.stop == reference::CsvStop::kText || r.after == text.size()) return fields;
    at = r.after;
  }
}

// The same loop the plain C way: memmem for each field's end, blind to
// double-byte characters, and a copy of the field.
size_t MemmemLoop(std::string_view text, std::string_view sep) {
  size_t fields = 1;
  const char* start = text.data();
  const char* end = start + text.size();
  for (;; ++fields) {
    const char* m = static_cast<const char*>(memmem(start, static_cast<size_t>(end - start), sep.data(), sep.size()));
    std::memcpy(Output(), start, static_cast<size_t>((m ? m : end) - start));
    if (!m) return fields;
    start = m + sep.size();
  }
}

// ---- what each case runs ---------------------------------------------------

struct Case {
  std::string op;    // what is measured, as the summary groups it
  std::string peer;  // the peer's name in the summary
  // Gives the input of a size, and what ours and the peer do with it. Each
  // returns something to keep the work from being optimised away.
  std::function<std::string_view(const Inputs&)> input;
  std::function<size_t(std::string_view)> ours;
  std::function<size_t(std::string_view)> other;
  const std::vector<size_t>* sizes = &kSizes;
};

// The number of the middle line of a CSV input, counted once, outside the
// timed runs.
size_t Middle(std::string_view csv) {
  static std::map<const char*, size_t> middles;
  auto it = middles.find(csv.data());
  if (it == middles.end()) it = middles.emplace(csv.data(), MemchrCount(csv, '\n') / 2 + 1).first;
  return it->second;
}

// A field nine tenths of the way into a text, by the memmem count, counted
// once outside the timed runs.
size_t Late(std::string_view text, const char* sep) {
  static std::map<std::pair<const char*, const char*>, size_t> lates;
  auto key = std::make_pair(text.data(), sep);
  auto it = lates.find(key);
  if (it == lates.end()) it = lates.emplace(key, MemmemCount(text, sep) / 10 * 9 + 1).first;
  return it->second;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  auto bytes = [](const Inputs& in) { return std::string_view(in.bytes); };
  auto base64 = [](const Inputs& in) { return std::string_view(in.base64); };
  auto csv = [](const Inputs& in) { return std::string_view(in.csv); };
  auto sjis = [](const Inputs& in) { return std::string_view(in.sjis); };
  auto sjisByComma = [](const Inputs& in) { return std::string_view(in.sjisByComma); };
  auto sjisBySpace = [](const Inputs& in) { return std::string_view(in.sjisBySpace); };
  auto uc = [](std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); };
  auto n32 = [](std::string_view s) { return static_cast<int>(s.size()); };

  cases.push_back({"Base64Encode", "openssl", bytes,
                   [=](std::string_view s) { return textcodec::Base64Encode(uc(s), s.size(), (char*)Output()); },
                   [=](std::string_view s) { return (size_t)EVP_EncodeBlock(Output(), uc(s), n32(s)); }});
  cases.push_back({"Base64Decode", "openssl", base64,
                   [=](std::string_view s) { return textcodec::Base64Decode(s.data(), s.size(), Output()); },
                   [=](std::string_view s) { return (size_t)EVP_DecodeBlock(Output(), uc(s), n32(s)); }});
  // clang-format off
  cases.push_back({"CountFields-csv", "memchr", csv,
                   [](std::string_view s) { return fieldtext::CountFields(s, ","); },
                   [](std::string_view s) { return MemchrCount(s, ','); }});
  // clang-format on
  cases.push_back({"CountFields-sjis", "memchr", sjis,
                   [](std::string_view s) { return fieldtext::CountFields(s, ","); },
                   [](std::string_view s) { return MemchrCount(s, ','); }});
  // NthField as the method runs it: find the field, then the host's copy.
  cases.push_back({"NthField-csv-middle-line", "memchr", csv,
                   [](std::string_view s) {
                     std::string_view f = fieldtext::Field(s, "\r\n", Middle(s));
                     std::memcpy(Output(), f.data(), f.size());
                     return f.size();
                   },
                   [](std::string_view s) { return MemchrNthLine(s, Middle(s), Output()); }});
  cases.push_back({"NthField-one-field", "memchr", csv,
                   [](std::string_view s) {
                     std::string_view f = fieldtext::Field(s, ";", 1);
                     std::memcpy(Output(), f.data(), f.size());
                     return f.size();
                   },
                   [](std::string_view s) {
                     const void* end = std::memchr(s.data(), ';', s.size());
                     size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - s.data()) : s.size();
                     std::memcpy(Output(), s.data(), length);
                     return length;
                   }});
  // Shift_JIS divided by double-byte separators: the count, and a field nine
  // tenths of the way in, copied as the method hands it to the host.
  for (const char* sep : {kIdeographicComma, kWideSpace}) {
    const std::string name = sep == kIdeographicComma ? "sjis-ideocomma" : "sjis-widespace";
    auto input = sep == kIdeographicComma ? sjisByComma : sjisBySpace;
    cases.push_back({"CountFields-" + name, "memmem", input,
                     [sep](std::string_view s) { return fieldtext::CountFields(s, sep); },
                     [sep](std::string_view s) { return MemmemCount(s, sep); }, &kDoubleByteSizes});
    cases.push_back({"NthField-" + name + "-late", "memmem", input,
                     [sep](std::string_view s) {
                       std::string_view f = fieldtext::Field(s, sep, Late(s, sep));
                       std::memcpy(Output(), f.data(), f.size());
                       return f.size();
                     },
                     [sep](std::string_view s) { return MemmemNthField(s, sep, Late(s, sep), Output()); },
                     &kDoubleByteSizes});
  }
  // The inputs made to slow the field methods down: the count, and a field
  // nine tenths of the way in (field 2 of a text without a match), copied as
  // the method hands it to the host.
  for (const bench::Attack& a : Attacks()) {
    auto input = [&a](const Inputs&) { return std::string_view(a.text); };
    const char* sep = a.sep.c_str();
    auto late = [sep](std::string_view s) { return std::max<size_t>(2, Late(s, sep)); };
    cases.push_back({"CountFields-attack-" + a.slug, "memmem", input,
                     [sep](std::string_view s) { return fieldtext::CountFields(s, sep); },
                     [sep](std::string_view s) { return MemmemCount(s, sep); }, &kAttackSizes});
    cases.push_back({"NthField-attack-" + a.slug + "-late", "memmem", input,
                     [sep, late](std::string_view s) {
                       std::string_view f = fieldtext::Field(s, sep, late(s));
                       std::memcpy(Output(), f.data(), f.size());
                       return f.size();
                     },
                     [sep, late](std::string_view s) { return MemmemNthField(s, sep, late(s), Output()); },
                     &kAttackSizes});
  }
  // The loop over every field by position, on CSV by "," and on Shift_JIS by
  // the ideographic comma.
  cases.push_back({"FieldLoop-csv", "memmem", csv, [](std::string_view s) { return LoopByPosition(s, ","); },
                   [](std::string_view s) { return MemmemLoop(s, ","); }});
  cases.push_back({"FieldLoop-sjis-ideocomma", "memmem", sjisByComma,
                   [](std::string_view s) { return LoopByPosition(s, kIdeographicComma); },
                   [](std::string_view s) { return MemmemLoop(s, kIdeographicComma); }, &kDoubleByteSizes});
  // The loop over every record and field of quoted CSV of Japanese text,
  // minimal quoting and every field quoted.
  auto quotedMinimal = [](const Inputs& in) { return std::string_view(in.quotedMinimal); };
  auto quotedEvery = [](const Inputs& in) { return std::string_view(in.quotedEvery); };
  cases.push_back({"CsvLoop-minimal-quoting", "reference", quotedMinimal, CsvLoop, CsvReferenceLoop});
  cases.push_back({"CsvLoop-every-field-quoted", "reference", quotedEvery, CsvLoop, CsvReferenceLoop});
  cases.push_back({"RemoveCRLF-csv", "memcpy", csv,
                   [](std::string_view s) { return textcodec::RemoveCRLF(s.data(), s.size(), (char*)Output()); },
                   [](std::string_view s) {
                     std::memcpy(Output(), s.data(), s.size());
                     return s.size();
                   }});
  return cases;
}

// Long self-similar separators: texts of "a" with a separator of "a"s and
// one "b", so that every byte is a candidate that matches far. The work must
// not grow with the separator: the summary gives the time of the 2,000-byte
// separator as a multiple of the 20-byte one's.
struct SelfSimilar {
  std::string name;  // also the size of the text and the separator's length
  size_t text, sep;
};

const SelfSimilar kSelfSimilar[] = {
    {"4MiB/sep20", 4 << 20, 20}, {"4MiB/sep2000", 4 << 20, 2000}, {"16MiB/sep4000", 16 << 20, 4000}};

// The text of a case, made once.
std::string_view SelfSimilarText(size_t n) {
  static std::map<size_t, std::string> texts;
  auto it = texts.find(n);
  if (it == texts.end()) it = texts.emplace(n, std::string(n, 'a')).first;
  return it->second;
}

// Uses the kernels of `level` while it lives, then the best again.
class LevelInUse {
 public:
  explicit LevelInUse(simd::Level level) {
    fieldtext::UseLevel(level);
    fieldtext::UseCsvLevel(level);
    textcodec::UseLevel(level);
  }
  ~LevelInUse() {
    fieldtext::UseLevel(simd::Detect());
    fieldtext::UseCsvLevel(simd::Detect());
    textcodec::UseLevel(simd::Detect());
  }
};

void Run(benchmark::State& state, const std::function<size_t(std::string_view)>& work, std::string_view input,
         simd::Level level) {
  LevelInUse inUse(level);
  for (auto _ : state) {
    size_t result = work(input);
    benchmark::DoNotOptimize(result);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}

// ---- OpenSSL agrees with us on valid Base64 --------------------------------

bool CheckAgainstOpenssl() {
  bool ok = true;
  for (size_t n : {0, 1, 2, 3, 4, 5, 57, 100, 1000, 65536, 65537, 1 << 20}) {
    std::string bytes = bench::RandomBytes(n, static_cast<uint32_t>(n + 7));
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::string ours(textcodec::Base64EncodedSize(n), '\0'), theirs(n / 3 * 4 + 8, '\0');
    ours.resize(textcodec::Base64Encode(in, n, ours.data()));
    theirs.resize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(theirs.data()), in, static_cast<int>(n)));
    if (ours != theirs) {
      std::fprintf(stderr, "encode of %zu bytes differs from OpenSSL\n", n);
      ok = false;
    }
    std::string back(textcodec::Base64DecodedCapacity(ours.size()) + 1, '\0'), openssl(ours.size() / 4 * 3 + 4, '\0');
    back.resize(textcodec::Base64Decode(ours.data(), ours.size(), reinterpret_cast<unsigned char*>(back.data())));
    int got = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(openssl.data()),
                              reinterpret_cast<const unsigned char*>(ours.data()), static_cast<int>(ours.size()));
    // EVP_DecodeBlock keeps a zero byte for every "=".
    size_t pads = (3 - n % 3) % 3;
    if (back != bytes || got < 0 || static_cast<size_t>(got) != n + pads || openssl.compare(0, n, bytes) != 0) {
      std::fprintf(stderr, "decode of %zu bytes differs from OpenSSL\n", n);
      ok = false;
    }
  }
  return ok;
}

// ---- the summary -------------------------------------------------------------

// Keeps the fastest repetition's rate of each benchmark for the summary, and
// shows the median of the repetitions.
class Reporter : public benchmark::ConsoleReporter {
 public:
  Reporter() : ConsoleReporter(OO_Tabular) {}  // no colours: the table is read in logs too
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> medians;
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") medians.push_back(run);
      auto it = run.counters.find("bytes_per_second");
      if (run.error_occurred || run.run_type != Run::RT_Iteration || it == run.counters.end()) continue;
      double& rate = rates[run.run_name.function_name];
      rate = std::max(rate, it->second.value / 1e6);
    }
    ConsoleReporter::ReportRuns(medians);
  }
  std::map<std::string, double> rates;  // MB/s by benchmark name
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!CheckAgainstOpenssl()) return 1;
  std::printf("OpenSSL's EVP_EncodeBlock/EVP_DecodeBlock agree with ours on valid Base64.\n");

  std::vector<Case> cases = Cases();
  struct Row {
    std::string op, size, peer;
  };
  std::vector<Row> rows;
  for (const Case& c : cases) {
    for (size_t n : *c.sizes) {
      std::string size = SizeName(n);
      std::string_view input = c.input(InputsOf(n));
      auto name = [&](const std::string& who) { return c.op + "/" + who + "/" + size; };
      const simd::Level best = simd::Detect();
      auto add = [&](const std::string& who, const std::function<size_t(std::string_view)>& work, simd::Level level) {
        benchmark::RegisterBenchmark(name(who).c_str(), Run, work, input, level)->MinTime(0.1)->Repetitions(5);
      };
      add("ours", c.ours, best);
      add("scalar", c.ours, simd::Level::Scalar);
      add(c.peer, c.other, best);
      if (c.peer != "memcpy")
        add(
            "memcpy",
            [](std::string_view s) {
              std::memcpy(Output(), s.data(), s.size());
              return s.size();
            },
            best);
      rows.push_back({c.op, size, c.peer});
    }
  }

  for (const SelfSimilar& c : kSelfSimilar) {
    std::string sep = std::string(c.sep - 1, 'a') + "b";
    for (simd::Level level : {simd::Detect(), simd::Level::Scalar}) {
      std::string name =
          "CountFields-self-similar/" + std::string(level == simd::Level::Scalar ? "scalar" : "ours") + "/" + c.name;
      benchmark::RegisterBenchmark(
          name.c_str(), Run, [sep](std::string_view s) { return fieldtext::CountFields(s, sep); },
          SelfSimilarText(c.text), level)
          ->MinTime(0.1)
          ->Repetitions(5);
    }
  }

  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nours: the %s kernels; scalar: the portable ones\n", simd::LevelName(simd::Detect()));
  std::printf("%-30s %6s %10s %10s %10s %7s %7s %11s %8s\n", "case", "size", "ours MB/s", "scalar", "peer MB/s",
              "/peer", "scalar", "memcpy MB/s", "/memcpy");
  for (const Row& row : rows) {
    auto rate = [&](const std::string& who) {
      auto it = reporter.rates.find(row.op + "/" + who + "/" + row.size);
      return it == reporter.rates.end() ? 0.0 : it->second;
    };
    double ours = rate("ours"), scalar = rate("scalar"), peer = rate(row.peer), copy = rate("memcpy");
    if (ours == 0) continue;  // filtered out
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("%-30s %6s %10.0f %10.0f %10.0f %7.2f %7.2f %11.0f %8.2f   (peer: %s)\n", row.op.c_str(),
                row.size.c_str(), ours, scalar, peer, ratio(ours, peer), ratio(scalar, peer), copy, ratio(ours, copy),
                row.peer.c_str());
  }

  std::printf("\nCountFields on text of \"a\" with a separator of \"a\"s and one \"b\" (fastest run, ms)\n");
  std::printf("%-26s %10s %10s\n", "case", "ours ms", "scalar ms");
  std::map<std::string, double> ms;  // by who and case
  for (const SelfSimilar& c : kSelfSimilar) {
    for (const char* who : {"ours", "scalar"}) {
      auto it = reporter.rates.find(std::string("CountFields-self-similar/") + who + "/" + c.name);
      if (it != reporter.rates.end() && it->second > 0)
        ms[std::string(who) + c.name] = static_cast<double>(c.text) / it->second / 1e3;
    }
    if (ms.count("ours" + c.name))
      std::printf("%-26s %10.2f %10.2f\n", c.name.c_str(), ms["ours" + c.name], ms["scalar" + c.name]);
  }
  if (ms.count("ours4MiB/sep20") && ms.count("ours4MiB/sep2000"))
    std::printf("2,000 bytes against 20: %.2f times the time (ours), %.2f (scalar); goal at most 2\n",
                ms["ours4MiB/sep2000"] / ms["ours4MiB/sep20"], ms["scalar4MiB/sep2000"] / ms["scalar4MiB/sep20"]);
  return 0;
}

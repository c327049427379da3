// The reference host: string records, the four entry points, the resolver,
// calls by declaration, module loading and debugger-output capture.
#include "refhost/refhost.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace refhost {

namespace {

// Live hosts in the order they became current; the last one answers the
// plug-ins. A host leaves the list when it is destroyed.
std::vector<Host*> hosts;

// Null when no host is alive. The resolver and the entry points that need a host test for this,
// since a plug-in may keep their addresses longer than the host lives.
Host* Current() { return hosts.empty() ? nullptr : hosts.back(); }

// Removing the host before appending it keeps it in the list once. With A and B listed, making A
// current gives B, A; when A is then destroyed, B answers again.
void MakeCurrent(Host* host) {
  hosts.erase(std::remove(hosts.begin(), hosts.end(), host), hosts.end());
  hosts.push_back(host);
}

// tolower is undefined for negative values other than EOF, so each char goes through unsigned char
// first.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Callers may pass a null pointer when they do not want the message.
void SetError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

// MakeString uses this both to round the buffer up to whole pages and as the size of the guard
// page.
size_t PageSize() {
#if defined(_WIN32)
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
#else
  return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}

// Readable and writable pages, zero-filled.
void* MapPages(size_t total) {
#if defined(_WIN32)
  return VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
  void* p = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure with MAP_FAILED, which is not null. Turning it into null gives callers
  // one test for both systems.
  return p == MAP_FAILED ? nullptr : p;
#endif
}

// Protection works on whole pages, so the address has to be the start of a page; otherwise
// mprotect fails and VirtualProtect covers more than was asked.
bool ProtectNone(void* at, size_t size) {
#if defined(_WIN32)
  // VirtualProtect fails without a place to store the old protection, even though nobody reads it
  // here.
  DWORD old;
  return VirtualProtect(at, size, PAGE_NOACCESS, &old) != 0;
#else
  return mprotect(at, size, PROT_NONE) == 0;
#endif
}

void UnmapPages(void* at, size_t size) {
#if defined(_WIN32)
  (void)size;
  // MEM_RELEASE demands the address that VirtualAlloc returned and a size of 0, and gives back the
  // whole reservation with its guard page.
  VirtualFree(at, 0, MEM_RELEASE);
#else
  munmap(at, size);
#endif
}

}  // namespace

// ---------------------------------------------------------------------------
// Strings

// One string's record and the memory that holds its buffer.
struct Host::Block {
  // A string's handle is the address of this member, so a Block must stay where it was allocated.
  // The host therefore keeps it behind a unique_ptr.
  StringRecord record{};
  void* memory = nullptr;  // malloc'd, or the start of the mapped pages
  size_t mapped = 0;       // size of the mapping; 0 for a heap block

  // The mapping size decides how the memory is released. A block whose allocation failed has both
  // fields at zero, and free accepts the null pointer.
  ~Block() {
    if (mapped)
      UnmapPages(memory, mapped);
    else
      std::free(memory);
  }
};

// Builds a string that belongs to this host and returns its handle. The text starts at the
// buffer's second byte and ends with a zero byte that the length does not count. A text that is
// too long or memory that cannot be had ends in an exception, which the entry points catch before
// it reaches the plug-in.
HostString Host::MakeString(std::string_view bytes, Placement where) {
  const size_t n = bytes.size();
  // The limit keeps n + 2 within int32_t, so the later cast of the length loses nothing.
  if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max()) - 2) throw std::length_error("string too long");
  const size_t size = n + 2;  // the unread first byte, the text, the zero byte
  // The Block owns the memory from the moment it is stored there, so the throws below release
  // whatever was already allocated.
  auto block = std::make_unique<Block>();
  char* buffer = nullptr;
  if (where == Placement::Heap) {
    block->memory = std::malloc(size);
    if (!block->memory) throw std::bad_alloc();
    buffer = static_cast<char*>(block->memory);
  } else {
    const size_t page = PageSize();
    // With pages of 4096 bytes, a text of 5 bytes needs 7, which becomes one data page and 8192
    // bytes in all. A text of 4095 bytes needs 4097 and takes two data pages.
    const size_t data = (size + page - 1) / page * page;  // pages for the buffer, rounded up
    const size_t total = data + page;                     // and one inaccessible page
    char* base = static_cast<char*>(MapPages(total));
    if (!base) throw std::bad_alloc();
    // Address and size are recorded before ProtectNone is tried, so that a failure there still
    // unmaps the pages.
    block->memory = base;
    block->mapped = total;
    if (where == Placement::GuardAfter) {
      // The guard page follows the data; the zero byte is the last byte before it.
      if (!ProtectNone(base + data, page)) throw std::bad_alloc();
      // In the example of 5 bytes the buffer starts at base + 4089 and its zero byte is at base +
      // 4095. Reading one byte further hits the guard page.
      buffer = base + data - size;
    } else {
      // The guard page comes first; the text starts the page after it, so the
      // buffer's first byte, which nobody may read, is the guard's last byte.
      if (!ProtectNone(base, page)) throw std::bad_alloc();
      // With 4096-byte pages the buffer starts at base + 4095 and the text at base + 4096.
      buffer = base + page - 1;
    }
  }
  // With GuardBefore this byte is on the inaccessible page, so writing it would crash the host
  // itself.
  if (where != Placement::GuardBefore) buffer[0] = '\x7F';  // never read; not a zero so a misread shows
  // An empty text may come with a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (n) std::memcpy(buffer + 1, bytes.data(), n);
  buffer[n + 1] = '\0';

  block->record.references = 1;
  block->record.buffer = buffer;
  block->record.capacity = n;
  block->record.length = static_cast<int32_t>(n);
  HostString handle = &block->record;
  // Call looks handles up in made_ to recognise the strings of this host without following an
  // unknown pointer.
  made_.insert(handle);
  // Moving the unique_ptr leaves the Block at its address, so the handle taken above stays good.
  blocks_.push_back(std::move(block));
  return handle;
}

// Takes the size from the record and not from the zero byte, so zero bytes inside the text
// survive. A null handle or a length that is not positive gives an empty string.
std::string Host::Bytes(HostString s) {
  if (!s || s->length <= 0) return std::string();
  return std::string(s->buffer + 1, static_cast<size_t>(s->length));
}

// ---------------------------------------------------------------------------
// Entry points, as the plug-ins call them

struct Entries {
  static void REFHOST_CALL RegisterPluginVersion(int32_t version) {
    if (Host* host = Current()) host->version_ = version;
  }

  // Answers 1 even when the declaration cannot be parsed. Such a registration keeps its text but
  // has an empty name, so Find passes over it and Call refuses it.
  static int32_t REFHOST_CALL PluginRegisterMethod(const MethodRecord* record) {
    Host* host = Current();
    if (!host || !record) return 0;
    try {
      Registration r;
      // The record is copied, but the routine it points to still lies in the plug-in, which must
      // stay loaded for as long as the method may be called.
      r.record = *record;
      if (record->declaration) r.declarationText = record->declaration;
      if (std::optional<Declaration> d = ParseDeclaration(r.declarationText)) r.declaration = std::move(*d);
      host->registrations_.push_back(std::move(r));
      return 1;
    } catch (...) {  // nothing unwinds into the plug-in
      return 0;
    }
  }

  // The pointer leads into the string's own buffer, past the unread first byte, and is good only
  // while that string exists. A null handle reads as empty text.
  static const char* REFHOST_CALL StringGetCString(HostString s) {
    return s ? s->buffer + 1 : "";
  }

  static HostString REFHOST_CALL REALBuildString(const char* bytes, int32_t count) {
    Host* host = Current();
    // A negative count has to be refused before the cast, which would turn -1 into a huge size. A
    // null pointer is accepted with a count of 0 and gives an empty string.
    if (!host || count < 0 || (count > 0 && !bytes)) return nullptr;
    try {
      return host->MakeString(std::string_view(bytes, static_cast<size_t>(count)), Placement::Heap);
    } catch (...) {
      return nullptr;
    }
  }
};

// ---------------------------------------------------------------------------
// The host

Host::Host() { MakeCurrent(this); }

// If this host was the current one, the host that was current before it takes over.
Host::~Host() { hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end()); }

// The plug-in passes nothing but a name, so the host has to come from Current. Names are matched
// exactly, case included, and an unknown one gives null.
void* REFHOST_CALL Host::Resolve(const char* name) {
  Host* host = Current();
  if (!host || !name) return nullptr;
  std::string_view n(name);
  // Recorded before any decision, so the list also shows names that are withheld or unknown.
  host->lookups_.emplace_back(n);
  if (std::find(host->withheld_.begin(), host->withheld_.end(), n) != host->withheld_.end()) return nullptr;
  if (n == "RegisterPluginVersion") return reinterpret_cast<void*>(&Entries::RegisterPluginVersion);
  if (n == "PluginRegisterMethod") return reinterpret_cast<void*>(&Entries::PluginRegisterMethod);
  if (n == "StringGetCString") return reinterpret_cast<void*>(&Entries::StringGetCString);
  if (n == "REALBuildString") return reinterpret_cast<void*>(&Entries::REALBuildString);
  return nullptr;
}

// Affects later lookups only: a plug-in that already holds the address keeps it. To hide an entry
// point from a plug-in's start, call this before Module::Start.
void Host::Withhold(std::string name) { withheld_.push_back(std::move(name)); }

// The first registration wins when two methods have the same name. The test for an empty name
// keeps unreadable declarations from matching an empty search.
const Registration* Host::Find(std::string_view methodName) const {
  for (const Registration& r : registrations_)
    if (!r.declaration.name.empty() && EqualsIgnoringCase(r.declaration.name, methodName)) return &r;
  return nullptr;
}

namespace {

// Other has no name of its own here. For a parameter of such a type, Call takes the spelling from
// the declaration instead.
const char* TypeName(Type t) {
  switch (t) {
    case Type::String: return "String";
    case Type::Integer: return "Integer";
    case Type::Color: return "Color";
    case Type::Other: break;
  }
  return "another type";
}

// Calls a routine with `words` as its arguments: one machine word each, which
// on i386 is exactly a 32-bit cdecl stack slot.
using Word = uintptr_t;
Word CallWords(const void* routine, const std::vector<Word>& w) {
  switch (w.size()) {
// Each use expands to a case label and a return of the routine cast to a function of n words. The
// parentheses that follow the macro then supply the arguments and make the call.
#define REFHOST_ARITY(n, ...) \
  case n: return reinterpret_cast<Word(REFHOST_CALL*)(__VA_ARGS__)>(const_cast<void*>(routine))
    REFHOST_ARITY(0, void)();
    REFHOST_ARITY(1, Word)(w[0]);
    REFHOST_ARITY(2, Word, Word)(w[0], w[1]);
    REFHOST_ARITY(3, Word, Word, Word)(w[0], w[1], w[2]);
    REFHOST_ARITY(4, Word, Word, Word, Word)(w[0], w[1], w[2], w[3]);
    REFHOST_ARITY(5, Word, Word, Word, Word, Word)(w[0], w[1], w[2], w[3], w[4]);
    REFHOST_ARITY(6, Word, Word, Word, Word, Word, Word)(w[0], w[1], w[2], w[3], w[4], w[5]);
    REFHOST_ARITY(7, Word, Word, Word, Word, Word, Word, Word)(w[0], w[1], w[2], w[3], w[4], w[5], w[6]);
    REFHOST_ARITY(8, Word, Word, Word, Word, Word, Word, Word, Word)(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
#undef REFHOST_ARITY
  }
  // Reached only with more than 8 words, without calling anything. The caller could not tell this
  // 0 from a real answer, so Call checks the count first.
  return 0;
}
// Must equal the largest count that CallWords has a case for.
constexpr size_t kMaxArity = 8;

}  // namespace

// Checks the call against the declaration, turns each argument into a machine word, runs the
// routine, then verifies the arguments and reads the answer by the declared type. A refusal or a
// broken rule gives no value and puts the reason in error, if that is not null. The checks come
// before any string is made, so a call refused there leaves nothing behind in the host.
std::optional<Result> Host::Call(const Registration& method, const std::vector<Arg>& args, std::string* error) {
  const Declaration& d = method.declaration;
  if (d.name.empty()) {
    SetError(error, "the declaration \"" + method.declarationText + "\" could not be read");
    return std::nullopt;
  }
  if (!method.record.routine) {
    SetError(error, d.name + " has no routine");
    return std::nullopt;
  }
  if (args.size() != d.params.size()) {
    SetError(error, d.name + " takes " + std::to_string(d.params.size()) + " argument" +
                        (d.params.size() == 1 ? "" : "s") + ", not " + std::to_string(args.size()));
    return std::nullopt;
  }
  if (args.size() > kMaxArity) {
    SetError(error, d.name + ": the host calls methods of at most 8 arguments");
    return std::nullopt;
  }
  // Types must match exactly: an Integer is refused where a Color is declared, though both travel
  // as one word. Positions in messages count from 1.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i].type != d.params[i]) {
      SetError(error, d.name + ": argument " + std::to_string(i + 1) + " must be " +
                          (d.params[i] == Type::Other ? d.paramTypeNames[i] : TypeName(d.params[i])) + ", not " +
                          TypeName(args[i].type));
      return std::nullopt;
    }
  }
  // A method with no declared result passes here; only a declared type that the host does not know
  // is refused.
  if (d.result && *d.result == Type::Other) {
    SetError(error, d.name + ": the host cannot take a result of this type");
    return std::nullopt;
  }

  std::vector<Word> words;
  // Both lists have one entry per argument, so that the index stays the same throughout. An entry
  // stays null for a number and for a null string.
  std::vector<HostString> strings(args.size(), nullptr);
  std::vector<StringRecord> before(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i].type == Type::String) {
      if (!args[i].null) {
        strings[i] = MakeString(args[i].text, placement);
        // A copy of the record as the plug-in will first see it, for comparison after the call.
        before[i] = *strings[i];
      }
      // A null string travels as the word 0.
      words.push_back(reinterpret_cast<Word>(strings[i]));
    } else {
      // Sign-extended, so that natively the whole register holds the value.
      words.push_back(static_cast<Word>(static_cast<intptr_t>(args[i].word)));
    }
  }

  // Strings that the method builds with REALBuildString go to the current host. Without this they
  // could land in another host, and the result would be missing from made_ below.
  MakeCurrent(this);
  const Word answer = CallWords(method.record.routine, words);

  // A method may not change the strings it was handed.
  for (size_t i = 0; i < args.size(); ++i) {
    HostString s = strings[i];
    const StringRecord& b = before[i];
    // The reference count is compared too, so a method that takes a reference and keeps it, or
    // gives one up, counts as having changed its argument.
    bool same = s && s->references == b.references && s->buffer == b.buffer && s->capacity == b.capacity &&
                s->length == b.length;
    // The order matters. The text is read only once the record is known to be unchanged, so a
    // length or pointer that the plug-in overwrote is never followed.
    if (s && (!same || std::string_view(s->buffer + 1, static_cast<size_t>(s->length)) != args[i].text ||
              s->buffer[s->length + 1] != '\0')) {
      SetError(error, d.name + " changed its argument " + std::to_string(i + 1));
      return std::nullopt;
    }
  }

  Result r;
  // A method without a result is reported as Type::Other, with neither text nor integer filled in.
  r.type = d.result ? *d.result : Type::Other;
  if (r.type == Type::String) {
    HostString s = reinterpret_cast<HostString>(answer);
    // Null is a valid String answer. Any other handle must be found in made_ before it is read,
    // and it must not be one of the arguments, which are in made_ as well because MakeString built
    // them.
    if (!s) {
      r.null = true;
    } else if (!made_.count(s) || std::find(strings.begin(), strings.end(), s) != strings.end()) {
      SetError(error, d.name + " returned a handle that is no new string of this host");
      return std::nullopt;
    } else {
      // The bytes are copied, so the result does not depend on the plug-in's string.
      r.text = Bytes(s);
    }
  } else if (r.type == Type::Integer || r.type == Type::Color) {
    // An answer of 0xFFFFFFFF becomes -1, and whatever a 64-bit register holds above those bits is
    // dropped.
    r.integer = static_cast<int32_t>(static_cast<uint32_t>(answer));  // the low 32 bits are the result
  }
  return r;
}

// ---------------------------------------------------------------------------
// Declarations: NAME(PARAM As TYPE, ...) [As TYPE]

namespace {

// A reading position in a text that it does not own; the text must outlive the cursor and the
// names taken from it. The index i only moves forward and never passes the end.
struct Cursor {
  std::string_view s;
  size_t i = 0;

  void SkipSpace() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  }
  // When the character is not there, only blanks have been skipped, so the caller can go on to
  // test for something else.
  bool Take(char c) {
    SkipSpace();
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  // Returns the longest name at this place, or an empty view when none starts here. Digits are
  // allowed after the first character, so b2 is a name and 2b is not.
  std::string_view Identifier() {
    SkipSpace();
    size_t start = i;
    auto ok = [&](size_t k, bool first) {
      unsigned char c = static_cast<unsigned char>(s[k]);
      return std::isalpha(c) || c == '_' || (!first && std::isdigit(c));
    };
    if (i < s.size() && ok(i, true))
      while (++i < s.size() && ok(i, false)) {
      }
    return s.substr(start, i - start);
  }
  bool AtEnd() {
    SkipSpace();
    return i == s.size();
  }
};

// An unknown type is no error: a method may take handles that the host passes on as plain words.
Type TypeOf(std::string_view name) {
  if (EqualsIgnoringCase(name, "String")) return Type::String;
  if (EqualsIgnoringCase(name, "Integer")) return Type::Integer;
  if (EqualsIgnoringCase(name, "Color")) return Type::Color;
  return Type::Other;
}

// "As TYPE": the type's name, or empty if the text does not follow.
std::string_view AsType(Cursor& c) {
  // A wrong word has been consumed by then and is not put back. That does no harm, as
  // ParseDeclaration gives up on an empty answer.
  if (!EqualsIgnoringCase(c.Identifier(), "As")) return {};
  return c.Identifier();
}

}  // namespace

// For "Play(s As Sound, times As Integer)" the name is Play, the parameters are Other and Integer,
// and no result is set. Any departure from the form gives no declaration at all.
std::optional<Declaration> ParseDeclaration(std::string_view text) {
  Cursor c{text};
  Declaration d;
  d.name = std::string(c.Identifier());
  if (d.name.empty() || !c.Take('(')) return std::nullopt;
  // An empty list closes at once. Otherwise every comma must be followed by a parameter, so "F(a
  // As String,)" is refused.
  if (!c.Take(')')) {
    do {
      // The parameter's name is required but not kept.
      if (c.Identifier().empty()) return std::nullopt;
      std::string_view type = AsType(c);
      if (type.empty()) return std::nullopt;
      d.params.push_back(TypeOf(type));
      // Stored alongside params under the same index, so that Call can name a type that became
      // Other.
      d.paramTypeNames.emplace_back(type);
    } while (c.Take(','));
    if (!c.Take(')')) return std::nullopt;
  }
  if (!c.AtEnd()) {
    std::string_view type = AsType(c);
    // Text left over after the result type makes the whole declaration unreadable.
    if (type.empty() || !c.AtEnd()) return std::nullopt;
    d.result = TypeOf(type);
  }
  return d;
}

// ---------------------------------------------------------------------------
// Command-line forms

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Works through the text once and stops at the first bad escape. The text a\x42\n gives three
// bytes: a, B and a line feed.
std::optional<std::string> ParseEscapes(std::string_view text, std::string* error) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (i + 1 == text.size()) {
      SetError(error, "bad escape: a lone backslash at the end");
      return std::nullopt;
    }
    // Now i is at the letter, so i - 1 in the error below is the place of the backslash, counted
    // from 0.
    char e = text[++i];
    if (e == '\\') {
      out += '\\';
    } else if (e == 'r') {
      out += '\r';
    } else if (e == 'n') {
      out += '\n';
    } else if (e == 'x' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      // The digits 4 and 2 give 4 * 16 + 2 = 66, the letter B. An escape cut short, such as \x4 at
      // the end of the text, fails the length test above and ends as an error.
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      SetError(error, "bad escape \\" + std::string(1, e) + " at byte " + std::to_string(i - 1) +
                          " (use \\xNN, \\r, \\n or \\\\)");
      return std::nullopt;
    }
  }
  return out;
}

std::string Escape(std::string_view bytes) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  // Read as unsigned, so that c >> 4 is an index from 0 to 15 also for bytes above 0x7F.
  for (unsigned char c : bytes) {
    // A backslash lies in the printable range and has to be caught before that test, or
    // ParseEscapes could not read the output back.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::optional<int32_t> ParseInteger(std::string_view text, std::string* error) {
  size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    i = 1;
  }
  // Catches the empty text and a sign with no digits after it.
  if (i == text.size()) {
    SetError(error, "not an integer: \"" + std::string(text) + "\"");
    return std::nullopt;
  }
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') {
      SetError(error, "not an integer: \"" + std::string(text) + "\"");
      return std::nullopt;
    }
    value = value * 10 + (text[i] - '0');
    // At 2147483648 the loop still goes on, because with a minus sign that is the smallest
    // int32_t. One more digit would exceed the limit and stop here, far below the range of
    // int64_t.
    if (value > int64_t{1} << 31) {  // stop before the value can overflow
      SetError(error, "integer out of range: " + std::string(text));
      return std::nullopt;
    }
  }
  if (negative) value = -value;
  // Only +2147483648 or the same number without a sign can get this far and fail.
  if (value > std::numeric_limits<int32_t>::max()) {
    SetError(error, "integer out of range: " + std::string(text));
    return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

std::optional<int32_t> ParseColor(std::string_view text, std::string* error) {
  if (text.size() >= 2 && text[0] == '&' && (text[1] == 'h' || text[1] == 'H')) {
    std::string_view digits = text.substr(2);
    // Six digits at most keep the result within 0xFFFFFF, so the sum below cannot overflow. &h1F
    // is accepted and means 31.
    if (digits.empty() || digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return HexDigit(c) >= 0; })) {
      SetError(error, "not a colour: \"" + std::string(text) + "\" (use &hRRGGBB)");
      return std::nullopt;
    }
    int32_t value = 0;
    for (char c : digits) value = value * 16 + HexDigit(c);
    return value;
  }
  // This reason is dropped, because the message for a colour also has to mention the hex form.
  std::string why;
  std::optional<int32_t> value = ParseInteger(text, &why);
  if (!value) {
    SetError(error, "not a colour: \"" + std::string(text) + "\" (use &hRRGGBB or a decimal)");
    return std::nullopt;
  }
  if (*value < 0 || *value > 0xFFFFFF) {
    SetError(error, "colour out of range: " + std::string(text));
    return std::nullopt;
  }
  return value;
}

std::optional<Arg> ParseArg(Type type, std::string_view text, std::string* error) {
  Arg a{};
  a.type = type;
  if (type == Type::String) {
    std::optional<std::string> bytes = ParseEscapes(text, error);
    if (!bytes) return std::nullopt;
    a.text = std::move(*bytes);
    return a;
  }
  // Both parsers yield a 32-bit word. Type::Other takes the integer form, so a handle can be given
  // as a number.
  std::optional<int32_t> word = type == Type::Color ? ParseColor(text, error) : ParseInteger(text, error);
  if (!word) return std::nullopt;
  a.word = *word;
  return a;
}

// ---------------------------------------------------------------------------
// Modules

namespace {

// Tried before the system loader, so that a wrong path gets a plain message of its own.
bool Readable(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

#if defined(_WIN32)
std::string SystemMessage(DWORD code) {
  char* text = nullptr;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  // FormatMessageA returns 0 when it has no text for the code. The message then consists of the
  // number alone.
  std::string message = n ? std::string(text, n) : std::string();
  if (text) LocalFree(text);
  std::replace(message.begin(), message.end(), '\r', ' ');  // one line, for a one-line error
  std::replace(message.begin(), message.end(), '\n', ' ');
  while (!message.empty() && message.back() == ' ') message.pop_back();
  return "error " + std::to_string(code) + (message.empty() ? "" : ": " + message);
}

// Binds the import table of a module that was mapped without its references
// resolved: every imported module is loaded, every slot of its address table
// is written with the address of the function it names (by name or by
// ordinal). The modules loaded are appended to `loaded`.
bool BindImports(HMODULE module, std::vector<void*>& loaded, std::string* error) {
  // The handle is the address of the mapped image, and every offset below is relative to it.
  auto* base = reinterpret_cast<unsigned char*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0 || dir.Size == 0) return true;
  // The table of descriptors ends with one whose Name is 0.
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
    const char* dllName = reinterpret_cast<const char*>(base + d->Name);
    HMODULE dll = LoadLibraryA(dllName);
    if (!dll) {
      SetError(error, std::string("cannot load its import ") + dllName + " (" + SystemMessage(GetLastError()) + ")");
      return false;
    }
    // Added before its functions are looked up, so the destructor of Module releases it even if
    // one of them is missing.
    loaded.push_back(dll);
    // Where there is no separate name table, the slots hold the names until they are bound. Each
    // one is read before it is written, so the same memory can serve as both.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + (d->OriginalFirstThunk ? d->OriginalFirstThunk
                                                                                     : d->FirstThunk));
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      FARPROC fn;
      std::string what;
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
        WORD ordinal = static_cast<WORD>(IMAGE_ORDINAL(names->u1.Ordinal));
        fn = GetProcAddress(dll, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(ordinal)));
        what = "ordinal " + std::to_string(ordinal);
      } else {
        auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        fn = GetProcAddress(dll, reinterpret_cast<const char*>(byName->Name));
        what = reinterpret_cast<const char*>(byName->Name);
      }
      if (!fn) {
        SetError(error, std::string(dllName) + " has no " + what);
        return false;
      }
      // Import slots may be write-protected. The old protection is kept here and restored after
      // the write.
      DWORD old;
      if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old)) {
        SetError(error, "cannot write the import table (" + SystemMessage(GetLastError()) + ")");
        return false;
      }
      slots->u1.Function = reinterpret_cast<uintptr_t>(fn);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
    }
  }
  FlushInstructionCache(GetCurrentProcess(), nullptr, 0);
  return true;
}
#endif

}  // namespace

// Returns a module with its entry point found but not yet run, or null with the reason in error.
// From the moment m exists, each failure path leaves the unloading to its destructor.
std::unique_ptr<Module> Module::Load(const std::string& path, LoadMode mode, std::string* error) {
  if (!Readable(path)) {
    SetError(error, "cannot open " + path);
    return nullptr;
  }
  std::unique_ptr<Module> m(new Module());
#if defined(_WIN32)
  std::string native = path;
  std::replace(native.begin(), native.end(), '/', '\\');
  // Without these flags a failed load could stop the program with a dialog box.
  UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE h = mode == LoadMode::Normal ? LoadLibraryA(native.c_str())
                                       : LoadLibraryExA(native.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  // Taken before the error mode is restored, since a further system call may overwrite it.
  DWORD code = GetLastError();
  SetErrorMode(oldMode);
  if (!h) {
    SetError(error, path + " is no loadable module (" + SystemMessage(code) + ")");
    return nullptr;
  }
  m->handle_ = h;  // from here on the destructor unloads it
  if (mode == LoadMode::NoStartup && !BindImports(h, m->imports_, error)) return nullptr;
  m->entry_ = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(h, "REALPluginMain")));
#else
  if (mode == LoadMode::NoStartup) {
    SetError(error, "loading without the start-up is possible on Windows only");
    return nullptr;
  }
  // dlopen searches the library path for a bare name; a host loads a file.
  std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  // All functions are resolved now, so a missing one is reported as a load error and does not end
  // the program during a call.
  void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* why = dlerror();
    SetError(error, path + " is no loadable module (" + (why ? why : "unknown reason") + ")");
    return nullptr;
  }
  m->handle_ = h;
  m->entry_ = reinterpret_cast<Entry>(dlsym(h, "REALPluginMain"));
#endif
  if (!m->entry_) {
    SetError(error, path + " is no plug-in: it exports no REALPluginMain");
    return nullptr;
  }
  return m;
}

// Unloads the plug-in first, while the modules it imports are still there for its shutdown code.
// Each entry in imports_ stands for one LoadLibraryA, so repeated modules are released as often as
// they were loaded.
Module::~Module() {
#if defined(_WIN32)
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
  for (void* dll : imports_) FreeLibrary(static_cast<HMODULE>(dll));
#else
  if (handle_) dlclose(handle_);
#endif
}

// The host must be current before the entry runs, as the resolver and the registrations made from
// inside it find their host through Current.
void Module::Start(Host& host) {
  MakeCurrent(&host);
  entry_(&Host::Resolve);
}

std::string PluginPath(std::string_view name) {
#if defined(_WIN32)
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A path that did not fit fills the whole buffer and is treated as unknown, which leaves a bare
  // file name.
  std::string self(path, n < MAX_PATH ? n : 0);
  return self.substr(0, self.find_last_of("\\/") + 1) + std::string(name) + ".dll";
#else
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  std::string self(path, n > 0 ? static_cast<size_t>(n) : 0);
  // Cuts after the last slash, so /opt/app/host and the name mix give /opt/app/mix.so. With no
  // slash, npos + 1 is 0 and nothing precedes the name.
  return self.substr(0, self.find_last_of('/') + 1) + std::string(name) + ".so";
#endif
}

// ---------------------------------------------------------------------------
// Debugger output

namespace {

// Filled by OnException and emptied by TakeDebugOutput.
std::vector<std::string> debugOutput;

#if defined(_WIN32)
constexpr DWORD kDebugPrint = 0x40010006;  // DBG_PRINTEXCEPTION_C, raised by OutputDebugStringA

// ExceptionInformation[0] is the message's length including its zero byte,
// [1] its address. Continuing tells OutputDebugStringA that a debugger took it.
LONG CALLBACK OnException(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* e = info->ExceptionRecord;
  // Other exceptions are passed on untouched, so that real faults still reach their own handlers.
  if (e->ExceptionCode != kDebugPrint || e->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
  const size_t length = static_cast<size_t>(e->ExceptionInformation[0]);
  const char* text = reinterpret_cast<const char*>(e->ExceptionInformation[1]);
  if (text && length > 0) {
    // An exception must not unwind from here through the plug-in's frames. If memory runs out, the
    // message is lost and the plug-in carries on.
    try {
      // A length of 6 for "hello" includes the zero byte, so 5 bytes are kept.
      debugOutput.emplace_back(text, length - 1);
    } catch (...) {
    }
  }
  return EXCEPTION_CONTINUE_EXECUTION;
}
#endif

}  // namespace

void CaptureDebugOutput() {
#if defined(_WIN32)
  // A static local is initialised once, so repeated calls do not install the handler again and no
  // message is recorded twice. The 1 puts it ahead of the handlers already present.
  static void* handler = AddVectoredExceptionHandler(1, &OnException);
  (void)handler;
#endif
}

std::vector<std::string> TakeDebugOutput() {
  std::vector<std::string> taken;
  // The swap empties the shared list, so each message is handed out once, in the order it arrived.
  taken.swap(debugOutput);
  return taken;
}

}  // namespace refhost

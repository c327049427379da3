// Calls of registered methods by their declarations: the arguments checked
// against the declaration and passed as 32-bit cdecl words, the argument
// strings checked for changes afterwards, and the answer taken by the
// declared result type.
#include <algorithm>

#include "refhost/internal.h"

namespace refhost {

namespace {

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
// Picks a function type by the number of words, since a C++ call needs its arity at compile time;
// the macro supplies the case and the cast, and the parentheses after it make the call. A count
// without a case falls out of the switch and gives 0 without running the routine, so the caller
// must check the count first.
Word CallWords(const void* routine, const std::vector<Word>& w) {
  switch (w.size()) {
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
  return 0;
}
// Must equal the highest arity listed in CallWords. If it were raised alone, a longer call would
// skip the routine and its 0 would be read as a null string or the integer 0.
constexpr size_t kMaxArity = 8;

}  // namespace

Expected<Done> CheckArgumentCount(const Declaration& d, size_t count) {
  if (count == d.params.size()) return Done{};
  return Error(d.name + " takes " + std::to_string(d.params.size()) + " argument" + (d.params.size() == 1 ? "" : "s") +
               ", got " + std::to_string(count));
}

// Checks everything it can before the routine runs, so a refused call has no effect in the
// plug-in. Errors marked PluginFault blame the plug-in; the others concern the arguments given or
// what this host supports.
Expected<Result> Host::Call(const Registration& method, const std::vector<Arg>& args) {
  const Declaration& d = method.declaration;
  if (d.name.empty()) return Error("the declaration \"" + method.declarationText + "\" could not be read");
  // The record's own address is tested first, so its declaration pointer is read only once the
  // record is known to lie in the image. The routine below is read under the same guarantee.
  if (!method.image || ImageOf(method.address) != method.image || ImageOf(method.address->declaration) != method.image)
    return Error(d.name + ": its record or declaration lies outside the plug-in's module image", Error::PluginFault);
  const void* routine = method.address->routine;
  if (!routine) return Error(d.name + " has no routine", Error::PluginFault);
  if (Expected<Done> counted = CheckArgumentCount(d, args.size()); !counted) return counted.error();
  if (args.size() > kMaxArity) return Error(d.name + ": the host calls methods of at most 8 arguments");
  for (size_t i = 0; i < args.size(); ++i) {
    // The count check above keeps params[i] in range.
    if (args[i].type != d.params[i])
      return Error(d.name + ": argument " + std::to_string(i + 1) + " must be " +
                   (d.params[i] == Type::Other ? d.paramTypeNames[i] : TypeName(d.params[i])) + ", not " +
                   TypeName(args[i].type));
  }
  if (d.result && *d.result == Type::Other) return Error(d.name + ": the host cannot take a result of this type");

  std::vector<Word> words;
  // Indexed like args: entries for null strings and non-string arguments stay null, which the
  // check after the call relies on to skip them.
  std::vector<HostString> strings(args.size(), nullptr);
  std::vector<StringRecord> before(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i].type == Type::String) {
      if (!args[i].null) {
        Expected<HostString> made = TryMakeString(args[i].text, placement);
        if (!made) return made.error();
        strings[i] = *made;
        // A copy of the record itself, so that changed fields show even when the text still
        // matches.
        before[i] = *strings[i];
      }
      words.push_back(reinterpret_cast<Word>(strings[i]));
    } else {
      // Sign-extended, so that natively the whole register holds the value.
      words.push_back(static_cast<Word>(static_cast<intptr_t>(args[i].word)));
    }
  }

  MakeCurrent(this);
  const Word answer = CallWords(routine, words);

  // A method may not change the strings it was handed.
  for (size_t i = 0; i < args.size(); ++i) {
    HostString s = strings[i];
    const StringRecord& b = before[i];
    bool same = s && s->references == b.references && s->buffer == b.buffer && s->capacity == b.capacity &&
                s->length == b.length;
    // The fields are compared first, so the buffer is read only through an unchanged pointer and
    // length. For "abc" the text is bytes 1 to 3 and the zero byte is at index 4.
    if (s && (!same || std::string_view(s->buffer + 1, static_cast<size_t>(s->length)) != args[i].text ||
              s->buffer[s->length + 1] != '\0'))
      return Error(d.name + " changed its argument " + std::to_string(i + 1), Error::PluginFault);
  }

  Result r;
  // Without a declared result the type is Other, neither branch below applies and the answer word
  // is ignored.
  r.type = d.result ? *d.result : Type::Other;
  if (r.type == Type::String) {
    HostString s = reinterpret_cast<HostString>(answer);
    // Null is a valid answer, reported through the flag with the text left empty.
    if (!s) {
      r.null = true;
    } else if (!made_.count(s) || std::find(strings.begin(), strings.end(), s) != strings.end()) {
      return Error(d.name + " returned a handle that is no new string of this host", Error::PluginFault);
    } else {
      // Reached only for a handle found in made_, so a stray pointer is refused before it is
      // dereferenced.
      r.text = Bytes(s);
    }
  } else if (r.type == Type::Integer || r.type == Type::Color) {
    // An answer word ending in FFFFFFFF gives -1, whatever a 64-bit register holds above it.
    r.integer = static_cast<int32_t>(static_cast<uint32_t>(answer));  // the low 32 bits are the result
  }
  return r;
}

}  // namespace refhost

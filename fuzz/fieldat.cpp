// Fuzz target: the field that begins at an offset and where the next one
// begins (Zo_FieldAt and Zo_NextFieldtop), and the loop by position over
// every field of the text, against the reference. The integer argument
// picks the offset, taken modulo the text's length + 1 so that every input
// has one in the text. Each offset is also tried in a record that holds the
// text, a zero byte and the text again, before the zero byte and past it.
#include <string>
#include <vector>

#include "fieldtext/fields.h"
#include "fieldtext/kernels.h"
#include "fuzz/fuzz.h"

namespace {

// The field from `offset` of `record` and the position of the next one, as
// the methods answer them.
void CheckFrom(const fuzz::FieldCase& c, const support::Exact& record, size_t offset) {
  const int32_t position = static_cast<int32_t>(offset + 1);
  const reference::FromPosition want =
      reference::FieldFromPosition(record.data(), record.size(), c.separator(), position);
  const fieldtext::LeadingField got = fieldtext::FirstField(record.view().substr(offset), c.sep.view());
  fuzz::CheckBytes("FirstField", c.input, want.field, record.view().substr(offset, got.size));
  fuzz::CheckEqual("FirstField's next field", c.input, want.next,
                   got.next ? static_cast<long long>(offset + got.next + 1) : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::FieldCase c(data, size);
  // The methods answer an empty separator without the scanner.
  if (c.in.separator.empty()) return 0;
  const size_t length = c.in.source.size();
  const size_t offset = static_cast<uint32_t>(c.in.number) % (length + 1);
  const support::Exact twice(c.in.source + '\0' + c.in.source);

  // The fields by number, as the reference finds them: field k runs from
  // starts[k] to ends[k].
  std::vector<size_t> starts = {0}, ends;
  for (size_t match : reference::WalkOf(c.source(), c.separator()).matches) {
    ends.push_back(match);
    starts.push_back(match + c.in.separator.size());
  }
  ends.push_back(length);

  fuzz::ForEachLevel(support::FieldKernels(), [&] {
    CheckFrom(c, c.text, offset);
    CheckFrom(c, twice, offset);
    CheckFrom(c, twice, length + 1 + offset);
    // The loop by position visits the same fields.
    size_t at = 0;
    for (size_t k = 0;; ++k) {
      fuzz::CheckEqual("the loop's field start", c.input, static_cast<long long>(starts[k]),
                       static_cast<long long>(at));
      const fieldtext::LeadingField field = fieldtext::FirstField(c.text.view().substr(at), c.sep.view());
      fuzz::CheckEqual("the loop's field end", c.input, static_cast<long long>(ends[k]),
                       static_cast<long long>(at + field.size));
      const bool last = k + 1 == starts.size();
      fuzz::CheckEqual("the loop's end", c.input, last, field.next == 0);
      if (last) break;
      at += field.next;
    }
  });
  return 0;
}

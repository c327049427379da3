// The text forms of arguments and results on plughost's command line. A
// parser that cannot read its text gives an error that says why, in one line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "refhost/refhost.h"

namespace plughost {

// A String is written as text in which the escapes \xNN (two hex digits),
// \r, \n and a doubled backslash stand for one byte each; every other
// backslash is an error. The text is read double-byte, as the plug-ins read
// texts: a byte of the lead ranges and the byte after it are one character,
// so the second byte of a Shift_JIS character typed as it stands (&h5C in
// many) never begins an escape.
refhost::Expected<std::string> ParseEscapes(std::string_view text);
// The bytes of a file, exactly as they are, for an argument written @FILE.
refhost::Expected<std::string> ReadArgumentFile(const std::string& path);
// The inverse: printable ASCII stays as it is, a backslash is doubled, CR and
// LF become \r and \n, every other byte \xNN (capital hex digits).
std::string Escape(std::string_view bytes);
// A signed 32-bit decimal: an optional '-' or '+', then digits, nothing else.
refhost::Expected<int32_t> ParseInteger(std::string_view text);
// A colour: &hRRGGBB (one to six hex digits, either case) or a decimal from 0 to 16777215.
refhost::Expected<int32_t> ParseColor(std::string_view text);
// One argument for a parameter of the given type; a parameter of another
// type (a handle such as a Sound) takes a signed 32-bit decimal word. A
// String written @FILE is the bytes of that file, for texts longer than a
// command line holds; \x40 is a text's leading @.
refhost::Expected<refhost::Arg> ParseArg(refhost::Type type, std::string_view text);

// Whether a first word asks for the usage: --help, -h, or /? as Windows
// programs take it.
bool AsksForHelp(std::string_view word);

}  // namespace plughost

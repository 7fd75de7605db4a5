// One-line messages on standard error, for a user who started the program from a terminal.
//
// Not of the run-time library being stood in for, which has no standard error: the stand-ins'
// own notes (a settings file read only in part) and the programs' lines go through here, so
// that a file name can never drive the terminal.
#pragma once

#include <string>
#include <string_view>

// The text with every control character written as \xNN: the C0 controls and DEL, and the C1
// controls whether encoded in UTF-8 (U+0080 to U+009F, "\xC2\x9B") or as bare bytes, which an
// eight-bit terminal takes as controls too; likewise Unicode's format characters (U+200B,
// U+202E, U+FEFF, ...) and the line and paragraph separators U+2028 and U+2029, which hide or
// move text. Valid UTF-8 beyond those stays as it is, so a name in any script reads as itself;
// any other byte that is not UTF-8 is written as \xNN.
std::string EscapeControlCharacters(std::string_view text);

// A path for a message: in double quotes, its control characters escaped.
std::string QuotedPath(std::string_view path);

// Writes "<program>: <line>" and a line end to standard error in one write, the line's control
// characters escaped; <program> is the name the program was started by, without its folder.
void WriteErrorLine(std::string_view line);

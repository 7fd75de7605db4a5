// The Windows private-profile reader that the settings-file class reads through.
//
// Implemented:
//   - GetPrivateProfileStringA for one named key of one named section; the file is only read
//
// What it does, as the call it stands in for:
//   - section and key names match without regard to (ASCII) case; the first matching section and
//     the first matching key in it win, later duplicates are never seen
//   - spaces and tabs around names and values are dropped; a value enclosed in matching single or
//     double quotes loses them
//   - lines whose first non-blank character is ';' are comments; LF and CRLF line ends; a file
//     that starts with a byte-order mark is read in its encoding: UTF-8, or UTF-16 little- or
//     big-endian (what many Windows editors save), whose text comes back as UTF-8; a line
//     without '=' is a key with an empty value; a section header runs from '[' to the line's
//     last ']', and a '[' without one is no header
//   - the value is cut to nSize - 1 characters and always NUL-terminated
//   - a missing or unreadable file (a folder, a device) or a missing section or key gives
//     lpDefault (NULL meaning ""), with its trailing blanks dropped
//   - only the first kMaxPrivateProfileBytes bytes of a file are looked at; of a longer file,
//     unlike the platform's reader, a note on standard error says so, once per file
//
// Beyond the platform, for a reader that reads the file once and answers many keys from it:
//   - ReadPrivateProfileBytes: the bytes GetPrivateProfileStringA looks at, as it reads them on
//     each call (the cut noted as above), or nothing where it would take the default
//   - PrivateProfileText: those bytes as the text it reads, UTF-8 whatever the byte-order mark
//   - GetPrivateProfileStringFromText: GetPrivateProfileStringA's answer from that text
//
// Not implemented: enumeration of sections or keys (NULL lpAppName or lpKeyName gives the
// default), UTF-16 without a byte-order mark, and writing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/win/windows.h"

using LPCSTR = const char*;
using LPSTR = char*;

inline constexpr std::size_t kMaxPrivateProfileBytes = std::size_t{16} << 20;

// Returns the number of characters copied into lpReturnedString, not counting the NUL.
DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                               LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);

std::optional<std::string> ReadPrivateProfileBytes(LPCSTR lpFileName);
std::string PrivateProfileText(std::string bytes);
DWORD GetPrivateProfileStringFromText(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                      LPSTR lpReturnedString, DWORD nSize, const std::optional<std::string>& text);

#include "platform/rtl/ErrorLines.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>

namespace {

void AppendHex(std::string& out, unsigned char byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 15];
}

// The length of the valid UTF-8 sequence at the start of text, or 0 where there is none; its
// code point in *decoded.
std::size_t Utf8Length(std::string_view text, unsigned* decoded) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  unsigned minimum = 0;
  unsigned code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, minimum = 0x80, code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, minimum = 0x800, code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, minimum = 0x10000, code = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3Fu);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  *decoded = code;
  return length;
}

// Unicode's format characters (general category Cf) and the line and paragraph separators: each
// is invisible or moves text about (U+202E turns the rest of a line around, U+2028 breaks it),
// so a name holding one would not read as itself.
bool MovesOrHidesText(unsigned code) {
  struct Range {
    unsigned first, last;
  };
  static constexpr Range kRanges[] = {
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
      {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
      {0x2060, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
      {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
  };
  for (const Range& range : kRanges)
    if (code >= range.first && code <= range.last) return true;
  return false;
}

}  // namespace

std::string EscapeControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte < 0x20 || byte == 0x7F) {
      AppendHex(out, byte);
      text.remove_prefix(1);
      continue;
    }
    if (byte < 0x80) {
      out += text[0];
      text.remove_prefix(1);
      continue;
    }
    unsigned code = 0;
    const std::size_t length = Utf8Length(text, &code);
    const bool escaped = length != 0 && ((code >= 0x80 && code < 0xA0) || MovesOrHidesText(code));
    if (length == 0 || escaped) {
      const std::size_t count = escaped ? length : 1;
      for (std::size_t i = 0; i < count; ++i) AppendHex(out, static_cast<unsigned char>(text[i]));
      text.remove_prefix(count);
      continue;
    }
    out.append(text.substr(0, length));
    text.remove_prefix(length);
  }
  return out;
}

std::string QuotedPath(std::string_view path) { return "\"" + EscapeControlCharacters(path) + "\""; }

void WriteErrorLine(std::string_view line) {
  const std::string text = std::string(program_invocation_short_name) + ": " + EscapeControlCharacters(line) + "\n";
  std::fflush(stderr);
  for (std::size_t written = 0; written < text.size();) {
    const ssize_t n = ::write(STDERR_FILENO, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

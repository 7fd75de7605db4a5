// An independent model of the run-time library's integer conversion, written straight from its
// rules, so the fuzzers can hold the real one to it.
#pragma once

#include <cstdint>
#include <string_view>

namespace fuzz {

enum class Verdict { Number, NotANumber, Open };

struct ReferenceResult {
  Verdict verdict = Verdict::NotANumber;
  std::int32_t value = 0;
};

// Leading spaces, an optional sign, then decimal digits, or hexadecimal digits after "$", "x",
// "X", "0x" or "0X", and nothing else. Decimal must fit the signed 32-bit range; hexadecimal must
// fit 32 bits and wraps into the signed range. Cases the rules leave open (a blank other than a
// space in front, a sign before a hexadecimal value with the top bit set) answer Open.
inline ReferenceResult ReferenceInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '\t' || text[i] == '\v' || text[i] == '\f' || text[i] == '\r' ||
                          text[i] == '\n')) {
    return {Verdict::Open, 0};
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == text.size()) return {Verdict::NotANumber, 0};

  const std::uint64_t base = hex ? 16 : 10;
  const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char ch = text[i];
    std::uint64_t digit = 0;
    if (ch >= '0' && ch <= '9') {
      digit = static_cast<std::uint64_t>(ch - '0');
    } else if (hex && ch >= 'a' && ch <= 'f') {
      digit = static_cast<std::uint64_t>(ch - 'a' + 10);
    } else if (hex && ch >= 'A' && ch <= 'F') {
      digit = static_cast<std::uint64_t>(ch - 'A' + 10);
    } else {
      return {Verdict::NotANumber, 0};
    }
    magnitude = magnitude * base + digit;
    if (magnitude > limit) return {Verdict::NotANumber, 0};
  }

  if (hex) {
    if (negative && magnitude > 0x7FFFFFFFull) return {Verdict::Open, 0};
    const auto wrapped = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    return {Verdict::Number, negative ? -wrapped : wrapped};
  }
  const std::int64_t signedValue = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return {Verdict::Number, static_cast<std::int32_t>(signedValue)};
}

}  // namespace fuzz

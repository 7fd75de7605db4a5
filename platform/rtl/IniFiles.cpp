#include "platform/rtl/IniFiles.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/rtl/PrivateProfile.h"

namespace {

constexpr DWORD kValueBufferSize = 2048;

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

std::optional<std::int32_t> ParseInteger(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }

  bool hex = false;
  if (at < text.size() && (text[at] == '$' || text[at] == 'x' || text[at] == 'X')) {
    hex = true;
    at += 1;
  } else if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
    hex = true;
    at += 2;
  }
  if (at == text.size()) return std::nullopt;

  if (hex) {
    std::uint32_t value = 0;
    for (; at < text.size(); ++at) {
      const int digit = HexDigit(text[at]);
      if (digit < 0 || (value >> 28) != 0) return std::nullopt;
      value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
  }

  // Accumulated as a magnitude, so that -2147483648 is in range and 2147483648 is not.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  std::uint64_t magnitude = 0;
  for (; at < text.size(); ++at) {
    const char ch = text[at];
    if (ch < '0' || ch > '9') return std::nullopt;
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(ch - '0');
    if (magnitude > limit) return std::nullopt;
  }
  const auto bits = static_cast<std::uint32_t>(negative ? 0u - magnitude : magnitude);
  return static_cast<std::int32_t>(bits);
}

}  // namespace

int StrToIntDef(const std::string& text, int defaultValue) {
  const std::optional<std::int32_t> value = ParseInteger(text);
  return value ? *value : defaultValue;
}

TCustomIniFile::TCustomIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

TIniFile::TIniFile(std::string fileName) : TCustomIniFile(std::move(fileName)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) const {
  std::array<char, kValueBufferSize> buffer{};
  GetPrivateProfileStringA(section.c_str(), ident.c_str(), defaultValue.c_str(), buffer.data(),
                           static_cast<DWORD>(buffer.size()), FileName().c_str());
  return std::string(buffer.data());
}

TMemIniFile::TMemIniFile(std::string fileName)
    : TMemIniFile(fileName, ReadPrivateProfileBytes(fileName.c_str())) {}

TMemIniFile::TMemIniFile(std::string fileName, std::optional<std::string> bytes)
    : TCustomIniFile(std::move(fileName)) {
  if (bytes) text_ = PrivateProfileText(std::move(*bytes));
}

std::string TMemIniFile::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& defaultValue) const {
  std::array<char, kValueBufferSize> buffer{};
  GetPrivateProfileStringFromText(section.c_str(), ident.c_str(), defaultValue.c_str(), buffer.data(),
                                  static_cast<DWORD>(buffer.size()), text_);
  return std::string(buffer.data());
}

int TCustomIniFile::ReadInteger(const std::string& section, const std::string& ident, int defaultValue) const {
  const std::string text = ReadString(section, ident, "");
  return StrToIntDef(text, defaultValue);
}

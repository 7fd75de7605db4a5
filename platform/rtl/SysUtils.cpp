#include "platform/rtl/SysUtils.h"

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr std::size_t kSystemPathLimit = 4096;

// The path, or "" with errno saying why.
std::string ExecutablePath() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(length));
    buffer.resize(buffer.size() * 2);
  }
}

std::vector<std::string> CommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    arguments.emplace_back(all, start, end - start);
    start = end + 1;
  }
  return arguments;
}

const char* FirstSet(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

}  // namespace

char LocaleDecimalSeparator(const char* localeName) {
  if (localeName == nullptr || *localeName == '\0') return '.';
  const locale_t locale = ::newlocale(LC_NUMERIC_MASK, localeName, static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return '.';
  const char* radix = ::nl_langinfo_l(RADIXCHAR, locale);
  // A separator of more than one byte (a UTF-8 sign) cannot be one char: keep '.'.
  const char separator = radix != nullptr && radix[0] != '\0' && radix[1] == '\0' ? radix[0] : '.';
  ::freelocale(locale);
  return separator;
}

char EnvironmentDecimalSeparator() {
  return LocaleDecimalSeparator(FirstSet({"LC_ALL", "LC_NUMERIC", "LANG"}));
}

TFormatSettings FormatSettings = {EnvironmentDecimalSeparator()};

std::string ParamStr(int index) {
  if (index == 0) return ExecutablePath();
  if (index < 0) return {};
  const std::vector<std::string> arguments = CommandLine();
  return static_cast<std::size_t>(index) < arguments.size() ? arguments[static_cast<std::size_t>(index)] : std::string();
}

bool FindExecutableFolder(std::string* folder, std::string* reason) {
  errno = 0;
  const std::string path = ExecutablePath();
  const int error = errno;
  if (!path.empty()) {
    *folder = ExtractFilePath(path);
    return true;
  }
  if (error == ENAMETOOLONG) {
    *reason = "the folder of this program cannot be found: its path is longer than " +
              std::to_string(kSystemPathLimit) + " bytes, so its files cannot be read";
  } else {
    *reason = std::string("the folder of this program cannot be found (") + std::strerror(error != 0 ? error : ENOENT) +
              "), so its files cannot be read";
  }
  return false;
}

std::string ExtractFilePath(const std::string& fileName) {
  const std::size_t slash = fileName.rfind('/');
  return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

std::string FormatFloat(const char* format, double value) {
  if (format == nullptr) return {};
  // Exactly one "%[flags][width][.precision]f" field among literal text (with "%%"); anything
  // else is refused rather than handed to printf.
  std::string prefix, suffix, field;
  bool seen = false;
  for (const char* at = format; *at != '\0';) {
    std::string& literal = seen ? suffix : prefix;
    if (*at != '%') {
      literal += *at++;
      continue;
    }
    if (at[1] == '%') {
      literal += '%';
      at += 2;
      continue;
    }
    if (seen) return {};
    const char* start = at++;
    while (*at != '\0' && std::strchr("-+ 0#", *at) != nullptr) ++at;
    for (int digits = 0; *at >= '0' && *at <= '9'; ++at) {
      if (++digits > 3) return {};
    }
    if (*at == '.') {
      ++at;
      for (int digits = 0; *at >= '0' && *at <= '9'; ++at) {
        if (++digits > 2) return {};
      }
    }
    if (*at != 'f') return {};
    ++at;
    field.assign(start, at);
    seen = true;
  }
  if (!seen) return prefix;

  // printf follows the process's C locale, which someone may have set; "C" makes the point '.'.
  static const locale_t classic = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const locale_t previous = ::uselocale(classic);
  const int length = std::snprintf(nullptr, 0, field.c_str(), value);
  std::string number(length < 0 ? 1 : static_cast<std::size_t>(length) + 1, '\0');
  if (length >= 0) std::snprintf(number.data(), number.size(), field.c_str(), value);
  ::uselocale(previous);
  if (length < 0) return {};
  number.resize(static_cast<std::size_t>(length));
  for (char& ch : number) {
    if (ch == '.') ch = FormatSettings.DecimalSeparator;
  }
  return prefix + number + suffix;
}

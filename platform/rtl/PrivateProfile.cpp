#include "platform/rtl/PrivateProfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/rtl/ErrorLines.h"

namespace {

struct ProfileText {
  std::string bytes;
  bool cut = false;  // the file goes on past kMaxPrivateProfileBytes
};

// The first kMaxPrivateProfileBytes bytes of a regular file; nothing for anything else.
// O_NONBLOCK keeps a FIFO in the file's place from stalling the open.
std::optional<ProfileText> ReadProfileFile(const char* fileName) {
  const int fd = ::open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<ProfileText> text;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    // Sized from the file, but grown as it is read: some files report no size.
    const auto reported = static_cast<std::size_t>(status.st_size);
    std::string bytes(reported < kMaxPrivateProfileBytes ? reported + 4096 : kMaxPrivateProfileBytes, '\0');
    std::size_t used = 0;
    bool failed = false;
    bool cut = false;
    for (;;) {
      if (used == bytes.size()) {
        if (bytes.size() >= kMaxPrivateProfileBytes) {
          char next = 0;
          ssize_t more;
          do {
            more = ::read(fd, &next, 1);
          } while (more < 0 && errno == EINTR);
          cut = more > 0;
          break;
        }
        bytes.resize(bytes.size() * 2 < kMaxPrivateProfileBytes ? bytes.size() * 2 : kMaxPrivateProfileBytes);
      }
      const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) failed = true;
      if (got <= 0) break;
      used += static_cast<std::size_t>(got);
    }
    if (!failed) {
      bytes.resize(used);
      text = ProfileText{std::move(bytes), cut};
    }
  }
  ::close(fd);
  return text;
}

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// UTF-16 after its byte-order mark, as UTF-8; a lone surrogate becomes U+FFFD, an odd last
// byte is dropped.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size() / 2);
  auto unit = [&](std::size_t at) {
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<std::uint32_t>(bigEndian ? first << 8 | second : second << 8 | first);
  };
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    std::uint32_t code = unit(at);
    if (code >= 0xD800 && code <= 0xDBFF && at + 3 < bytes.size()) {
      const std::uint32_t low = unit(at + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        at += 2;
      }
    }
    if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
    AppendUtf8(out, code);
  }
  return out;
}

// The file's text as UTF-8, whichever byte-order mark it starts with.
std::string DecodeProfileText(std::string bytes) {
  const std::string_view view = bytes;
  if (view.substr(0, 3) == "\xEF\xBB\xBF") return bytes.substr(3);
  if (view.substr(0, 2) == "\xFF\xFE") return Utf16ToUtf8(view.substr(2), false);
  if (view.substr(0, 2) == "\xFE\xFF") return Utf16ToUtf8(view.substr(2), true);
  return bytes;
}

// Once per file and process: a file that goes past the read limit is read in part.
void NoteCutFile(const char* fileName) {
  static std::set<std::string> noted;
  if (!noted.insert(fileName).second) return;
  WriteErrorLine("note: only the first " + std::to_string(kMaxPrivateProfileBytes >> 20) + " MiB of " +
                 QuotedPath(fileName) + " are read; the rest of it is ignored");
}

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char AsciiLower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value.remove_prefix(1);
    value.remove_suffix(1);
  }
  return value;
}

std::optional<std::string_view> FindValue(std::string_view text, std::string_view section, std::string_view key) {
  bool inSection = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trim(line);
    if (line.empty() || line.front() == ';') continue;

    // A '[' without a closing ']' makes no section header; the line is read as a key.
    const std::size_t close = line.front() == '[' ? line.rfind(']') : std::string_view::npos;
    if (close != std::string_view::npos) {
      // Only the first section of a name counts: leaving it ends the search.
      if (inSection) return std::nullopt;
      inSection = SameName(Trim(line.substr(1, close - 1)), section);
      continue;
    }
    if (!inSection) continue;

    const std::size_t equals = line.find('=');
    const std::string_view name = Trim(line.substr(0, equals));
    if (!SameName(name, key)) continue;
    if (equals == std::string_view::npos) return std::string_view{};
    return Unquote(Trim(line.substr(equals + 1)));
  }
  return std::nullopt;
}

DWORD CopyOut(std::string_view value, LPSTR out, DWORD size) {
  if (out == nullptr || size == 0) return 0;
  const std::size_t count = value.size() < size - 1 ? value.size() : size - 1;
  if (count > 0) std::memcpy(out, value.data(), count);
  out[count] = '\0';
  return static_cast<DWORD>(count);
}

}  // namespace

std::optional<std::string> ReadPrivateProfileBytes(LPCSTR lpFileName) {
  if (lpFileName == nullptr) return std::nullopt;
  std::optional<ProfileText> file = ReadProfileFile(lpFileName);
  if (!file) return std::nullopt;
  if (file->cut) NoteCutFile(lpFileName);
  return std::move(file->bytes);
}

std::string PrivateProfileText(std::string bytes) { return DecodeProfileText(std::move(bytes)); }

DWORD GetPrivateProfileStringFromText(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                      LPSTR lpReturnedString, DWORD nSize, const std::optional<std::string>& text) {
  std::string_view fallback = lpDefault == nullptr ? std::string_view{} : std::string_view{lpDefault};
  while (!fallback.empty() && IsBlank(fallback.back())) fallback.remove_suffix(1);
  if (lpAppName == nullptr || lpKeyName == nullptr || !text) return CopyOut(fallback, lpReturnedString, nSize);
  const std::optional<std::string_view> value = FindValue(*text, lpAppName, lpKeyName);
  return CopyOut(value ? *value : fallback, lpReturnedString, nSize);
}

DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                               LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  // Names missing: the default, without looking at the file.
  std::optional<std::string> text;
  if (lpAppName != nullptr && lpKeyName != nullptr) {
    std::optional<std::string> bytes = ReadPrivateProfileBytes(lpFileName);
    if (bytes) text = PrivateProfileText(std::move(*bytes));
  }
  return GetPrivateProfileStringFromText(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, text);
}

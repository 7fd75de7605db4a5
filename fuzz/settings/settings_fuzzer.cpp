// The settings file as arbitrary bytes: LoadSettings must agree with the private-profile reader
// followed by the reference conversion, never throw, never touch the file, and the reader must
// stay inside whatever buffer it is given.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/support/reference_integer.h"
#include "fuzz/support/scratch.h"
#include "platform/rtl/PrivateProfile.h"
#include "screen/settings.h"

namespace {

struct Key {
  const char* name;
  const char* otherCase;
  int defaultValue;
  unsigned bits;
};

constexpr std::array<Key, 8> kKeys{{
    {"width", "WiDtH", 800, 16},
    {"height", "HEIGHT", 600, 16},
    {"frequency", "Frequency", 60, 8},
    {"texturemode", "TEXTUREmode", 1, 8},
    {"filter", "FILTER", 0, 8},
    {"blinkmode", "BlinkMode", 0, 8},
    {"gamma_bright_on", "GAMMA_BRIGHT_ON", 225, 8},
    {"gamma_bright_off", "Gamma_Bright_Off", 216, 8},
}};

std::array<unsigned, 8> Fields(const ViewerSettings& s) {
  return {s.width, s.height, s.frequency, s.texturemode, s.filter, s.blinkmode, s.gamma_bright_on,
          s.gamma_bright_off};
}

std::string ReadValue(const char* section, const char* key, const std::string& path, DWORD size) {
  std::vector<char> buffer(size + 1, '\x7f');
  const DWORD length = GetPrivateProfileStringA(section, key, "", buffer.data(), size, path.c_str());
  if (length >= size || buffer[length] != '\0') fuzz::Fail("reader result not NUL-terminated inside its buffer");
  if (buffer[size] != '\x7f') fuzz::Fail("reader wrote past nSize");
  return std::string(buffer.data(), length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string folder = fuzz::ScratchFolder().string() + "/";
  const std::string path = folder + kSettingsFileName;
  fuzz::WriteWhole(path, data, size);

  ViewerSettings loaded;
  ViewerSettings again;
  ViewerSettings once;
  try {
    loaded = LoadSettings(folder);
    again = LoadSettings(folder);
    once = LoadSettingsOnce(folder);
  } catch (...) {
    fuzz::Fail("LoadSettings threw");
  }
  const auto fields = Fields(loaded);
  if (fields != Fields(again)) fuzz::Fail("LoadSettings gave two answers for one file");
  if (fields != Fields(once)) fuzz::Fail("the file read once gives other settings than read for each key");

  const bool hasSection = std::memchr(data, '[', size) != nullptr;
  for (std::size_t k = 0; k < kKeys.size(); ++k) {
    const Key& key = kKeys[k];
    const std::string text = ReadValue(kSettingsSection, key.name, path, 2048);
    if (!hasSection && !text.empty()) fuzz::Fail("a key outside any section was found");
    if (ReadValue("settings", key.otherCase, path, 2048) != text) fuzz::Fail("names matched with regard to case");

    // A small buffer gets the same value cut to fit, NUL included.
    const DWORD small = static_cast<DWORD>(size > 0 ? data[(k * 131) % size] % 24 + 1 : 1);
    const std::string cut = ReadValue(kSettingsSection, key.name, path, small);
    if (cut != text.substr(0, small - 1)) fuzz::Fail("a small buffer did not get the value's beginning");

    // The value reaches the conversion as a C string, so it ends at a NUL byte of the file.
    const fuzz::ReferenceResult expected = fuzz::ReferenceInteger(text.c_str());
    if (expected.verdict == fuzz::Verdict::Open) continue;
    const int value = expected.verdict == fuzz::Verdict::Number ? expected.value : key.defaultValue;
    const unsigned mask = key.bits == 16 ? 0xFFFFu : 0xFFu;
    if (fields[k] != (static_cast<unsigned>(value) & mask)) {
      std::fprintf(stderr, "key %s, value text \"%s\": expected %u, loaded %u\n", key.name, text.c_str(),
                   static_cast<unsigned>(value) & mask, fields[k]);
      fuzz::Fail("LoadSettings disagrees with the reader and the conversion");
    }
  }

  if (fuzz::ReadWhole(path) != std::string(reinterpret_cast<const char*>(data), size)) {
    fuzz::Fail("the settings file changed while being read");
  }
  return 0;
}

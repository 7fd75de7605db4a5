// Settings files composed from the reader's rules (byte-order marks and UTF-16, comments, line
// ends, other sections, blanks around names and values, quotes, name case, repeated keys), each
// key's value text drawn from number-like characters; LoadSettings must give what the rules and
// the reference conversion give.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/support/reference_integer.h"
#include "fuzz/support/scratch.h"
#include "screen/settings.h"

namespace {

struct Key {
  const char* name;
  int defaultValue;
  unsigned mask;
};

constexpr std::array<Key, 8> kKeys{{
    {"width", 800, 0xFFFF},
    {"height", 600, 0xFFFF},
    {"frequency", 60, 0xFF},
    {"texturemode", 1, 0xFF},
    {"filter", 0, 0xFF},
    {"blinkmode", 0, 0xFF},
    {"gamma_bright_on", 225, 0xFF},
    {"gamma_bright_off", 216, 0xFF},
}};

std::array<unsigned, 8> Fields(const ViewerSettings& s) {
  return {s.width, s.height, s.frequency, s.texturemode, s.filter, s.blinkmode, s.gamma_bright_on,
          s.gamma_bright_off};
}

std::string AnyCase(FuzzedDataProvider& in, const std::string& name) {
  std::string out = name;
  for (char& ch : out) {
    if (in.ConsumeBool()) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
  return out;
}

std::string Blanks(FuzzedDataProvider& in) {
  static constexpr const char* kBlanks[] = {"", "", " ", "\t", "  ", " \t "};
  return kBlanks[in.ConsumeIntegralInRange<std::size_t>(0, 5)];
}

// Number-like text: what the conversion has to sort out, never a quote, a line end or a blank
// other than a space.
std::string ValueText(FuzzedDataProvider& in) {
  static constexpr char kAlphabet[] = "0123456789012345678901234567890123456789abcdefABCDEFxX$+- ";
  const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, 14);
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    text += kAlphabet[in.ConsumeIntegralInRange<std::size_t>(0, sizeof kAlphabet - 2)];
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string eol = in.ConsumeBool() ? "\r\n" : "\n";
  std::string file = in.ConsumeBool() ? "\xEF\xBB\xBF" : "";
  std::array<bool, 8> present{};
  std::array<std::string, 8> texts;

  if (in.ConsumeBool()) file += "; " + ValueText(in) + "=" + ValueText(in) + eol;
  if (in.ConsumeBool()) {
    // Keys of another section never count.
    file += "[" + AnyCase(in, "other") + "]" + eol;
    file += kKeys[in.ConsumeIntegralInRange<std::size_t>(0, 7)].name + std::string("=") + ValueText(in) + eol;
  }
  file += "[" + AnyCase(in, "SETTINGS") + "]" + eol;
  const std::size_t lines = in.ConsumeIntegralInRange<std::size_t>(0, 12);
  for (std::size_t n = 0; n < lines && in.remaining_bytes() > 0; ++n) {
    const std::size_t k = in.ConsumeIntegralInRange<std::size_t>(0, 7);
    const int form = in.ConsumeIntegralInRange<int>(0, 5);
    if (form == 0) {
      file += Blanks(in) + ";" + kKeys[k].name + "=1" + eol;  // a comment, not a key
      continue;
    }
    const std::string text = ValueText(in);
    std::string written = text;
    std::string seen = text;
    if (form == 1) written = "\"" + text + "\"";
    if (form == 2) written = "'" + text + "'";
    if (form >= 3) {
      // Unquoted, the value's own surrounding blanks are dropped too.
      std::size_t first = seen.find_first_not_of(' ');
      seen = first == std::string::npos ? std::string() : seen.substr(first, seen.find_last_not_of(' ') - first + 1);
    }
    file += Blanks(in) + AnyCase(in, kKeys[k].name) + Blanks(in) + "=" + Blanks(in) + written + Blanks(in) + eol;
    if (!present[k]) {
      present[k] = true;
      texts[k] = seen;
    }
  }
  if (in.ConsumeBool()) {
    // A repeated section is never looked at: the first one holds every key it has.
    file += "[SETTINGS]" + eol;
    for (std::size_t k = 0; k < kKeys.size(); ++k) {
      if (present[k]) file += std::string(kKeys[k].name) + "=7" + eol;
    }
  }

  // The same text as Windows editors save it: UTF-16 in either byte order, after its own mark.
  if (const int encoding = in.ConsumeIntegralInRange<int>(0, 2); encoding != 0) {
    const std::string text = file.rfind("\xEF\xBB\xBF", 0) == 0 ? file.substr(3) : file;
    file = encoding == 1 ? "\xFF\xFE" : "\xFE\xFF";
    for (char ch : text) file += encoding == 1 ? std::string{ch, '\0'} : std::string{'\0', ch};
  }

  const std::string folder = fuzz::ScratchFolder().string() + "/";
  fuzz::WriteWhole(folder + kSettingsFileName, reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  ViewerSettings loaded;
  try {
    loaded = LoadSettings(folder);
  } catch (...) {
    fuzz::Fail("LoadSettings threw");
  }
  const auto fields = Fields(loaded);
  for (std::size_t k = 0; k < kKeys.size(); ++k) {
    int value = kKeys[k].defaultValue;
    if (present[k]) {
      const fuzz::ReferenceResult expected = fuzz::ReferenceInteger(texts[k]);
      if (expected.verdict == fuzz::Verdict::Open) continue;
      if (expected.verdict == fuzz::Verdict::Number) value = expected.value;
    }
    if (fields[k] != (static_cast<unsigned>(value) & kKeys[k].mask)) {
      std::fprintf(stderr, "key %s: expected %u, loaded %u, file:\n%s\n", kKeys[k].name,
                   static_cast<unsigned>(value) & kKeys[k].mask, fields[k], file.c_str());
      fuzz::Fail("LoadSettings disagrees with the reader's rules");
    }
  }
  return 0;
}

// StrToIntDef against the reference conversion, on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/support/reference_integer.h"
#include "fuzz/support/scratch.h"
#include "platform/rtl/IniFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The value text reaches the conversion as a C string from the settings reader.
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();

  // Two different defaults tell "not a number" from a number that equals one of them.
  constexpr int kFirstDefault = 0x5A5A5A5A;
  constexpr int kSecondDefault = -0x1234567;
  const int first = StrToIntDef(text, kFirstDefault);
  const int second = StrToIntDef(text, kSecondDefault);

  const fuzz::ReferenceResult expected = fuzz::ReferenceInteger(text);
  switch (expected.verdict) {
    case fuzz::Verdict::Open:
      if (first != second && !(first == kFirstDefault && second == kSecondDefault)) {
        fuzz::Fail("StrToIntDef gives two different numbers for one text");
      }
      break;
    case fuzz::Verdict::NotANumber:
      if (first != kFirstDefault || second != kSecondDefault) {
        std::fprintf(stderr, "text \"%s\" gave %d\n", text.c_str(), first == kFirstDefault ? second : first);
        fuzz::Fail("StrToIntDef accepted a text that is not a number");
      }
      break;
    case fuzz::Verdict::Number:
      if (first != expected.value || second != expected.value) {
        std::fprintf(stderr, "text \"%s\": expected %d, got %d / %d\n", text.c_str(), expected.value, first,
                     second);
        fuzz::Fail("StrToIntDef gave the wrong number");
      }
      break;
  }
  return 0;
}

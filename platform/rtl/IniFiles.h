// The slice of the run-time library's IniFiles unit the viewer uses.
//
// Implemented:
//   - TIniFile: ReadString and ReadInteger of a settings file, through the private-profile
//     reader with a buffer of 2048 characters (values are cut at 2047); the file is only read
//   - StrToIntDef: the run-time library's integer conversion that ReadInteger applies
#pragma once

#include <string>

class TIniFile {
 public:
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& defaultValue) const;

  // The value as a signed 32-bit integer, or defaultValue when it is missing or not a number.
  int ReadInteger(const std::string& section, const std::string& ident, int defaultValue) const;

 private:
  std::string fileName_;
};

// Leading spaces, an optional sign, then decimal digits, or hexadecimal digits after "$", "x",
// "X", "0x" or "0X", and nothing after. A decimal outside the signed 32-bit range, a hexadecimal
// value of more than 32 bits or any other text gives defaultValue; a hexadecimal value of 32
// bits wraps into the signed range ("$FFFFFFFF" is -1).
int StrToIntDef(const std::string& text, int defaultValue);

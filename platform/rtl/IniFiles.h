// The slice of the run-time library's IniFiles unit the viewer uses.
//
// Implemented:
//   - TIniFile: ReadString and ReadInteger of a settings file, through the private-profile
//     reader with a buffer of 2048 characters (values are cut at 2047); the file is only read
//   - TMemIniFile: the same answers from the file read once, when it is made (or from the bytes
//     of one read given to it), as the run-time library's in-memory settings file reads it
//   - StrToIntDef: the run-time library's integer conversion that ReadInteger applies
#pragma once

#include <optional>
#include <string>

class TCustomIniFile {
 public:
  explicit TCustomIniFile(std::string fileName);
  virtual ~TCustomIniFile() = default;

  const std::string& FileName() const { return fileName_; }

  virtual std::string ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) const = 0;

  // The value as a signed 32-bit integer, or defaultValue when it is missing or not a number.
  int ReadInteger(const std::string& section, const std::string& ident, int defaultValue) const;

 private:
  std::string fileName_;
};

// Reads the file again for every value.
class TIniFile : public TCustomIniFile {
 public:
  explicit TIniFile(std::string fileName);
  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& defaultValue) const override;
};

// Reads the file once; a file that cannot be read answers every value with its default.
class TMemIniFile : public TCustomIniFile {
 public:
  explicit TMemIniFile(std::string fileName);
  // The file's bytes as read already (nothing where it could not be read).
  TMemIniFile(std::string fileName, std::optional<std::string> bytes);
  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& defaultValue) const override;

 private:
  std::optional<std::string> text_;  // as read, in UTF-8
};

// Leading spaces, an optional sign, then decimal digits, or hexadecimal digits after "$", "x",
// "X", "0x" or "0X", and nothing after. A decimal outside the signed 32-bit range, a hexadecimal
// value of more than 32 bits or any other text gives defaultValue; a hexadecimal value of 32
// bits wraps into the signed range ("$FFFFFFFF" is -1).
int StrToIntDef(const std::string& text, int defaultValue);

// The slice of the run-time library's SysUtils unit the viewer uses.
//
// Implemented:
//   - Exception and EInOutError: the run-time library reports I/O errors by raising these;
//     Message is the plain text a user is shown
//   - ParamStr(0) (the running executable's path, from the process) and ExtractFilePath, and
//     FindExecutableFolder, which says why there is no folder where ParamStr(0) is empty
//   - FormatSettings.DecimalSeparator (from the user's locale) and FormatFloat for one
//     printf-style "%W.Pf" field
#pragma once

#include <exception>
#include <string>
#include <utility>

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }

  std::string Message;
};

class EInOutError : public Exception {
 public:
  EInOutError(int errorCode, std::string message) : Exception(std::move(message)), ErrorCode(errorCode) {}

  int ErrorCode;  // the operating system's error number behind the failure
};

// Index 0: the absolute path of the running executable, resolved from the process rather than
// from the working directory; "" where the process cannot name it (a path longer than the
// system's 4096 bytes). Other indices: the command-line argument, or "" when absent.
std::string ParamStr(int index);

// Everything up to and including the last path separator; "" when there is none.
std::string ExtractFilePath(const std::string& fileName);

// ExtractFilePath(ParamStr(0)) in *folder; false with the reason in *reason where the
// executable's path cannot be found, rather than the "" that would name the working folder.
bool FindExecutableFolder(std::string* folder, std::string* reason);

struct TFormatSettings {
  char DecimalSeparator = '.';
};

// Read from the user's locale environment (LC_ALL, LC_NUMERIC, LANG) at start-up.
extern TFormatSettings FormatSettings;

// The decimal separator of the named locale ("de_DE.UTF-8"), or '.' when the locale is unknown
// or its separator is not a single byte.
char LocaleDecimalSeparator(const char* localeName);

// LocaleDecimalSeparator of the first of LC_ALL, LC_NUMERIC and LANG that is set and not empty.
char EnvironmentDecimalSeparator();

// Formats one value with a printf-style "%W.Pf" format, using FormatSettings.DecimalSeparator.
// Literal text around the field is kept ("%%" is a percent sign); a format with any other
// conversion, or with more than one, gives "".
std::string FormatFloat(const char* format, double value);

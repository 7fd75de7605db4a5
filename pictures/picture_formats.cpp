#include "pictures/picture_formats.h"

FileKind KindByName(std::string_view) { return FileKind::Unknown; }
FileKind KindByContent(std::span<const std::uint8_t>) { return FileKind::Unknown; }
std::string_view KindDescription(FileKind) { return "a picture file"; }
std::size_t ReadBound(FileKind) { return kLargestContainer; }
ParsedPicture ParseScreen(std::span<const std::uint8_t>) { return {}; }
ParsedPicture ParseTwoScreen(std::span<const std::uint8_t>) { return {}; }
ParsedPicture ParseHobeta(std::span<const std::uint8_t>) { return {}; }
ParsedPicture ParseMgh(std::span<const std::uint8_t>) { return {}; }
std::uint16_t HobetaChecksum(std::span<const std::uint8_t>) { return 0; }
std::string PrintableName(std::string_view name) { return std::string(name); }

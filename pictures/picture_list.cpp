#include "pictures/picture_list.h"

PictureList OpenPictureFiles(const std::vector<std::string>&, bool) { return {}; }
PictureList OpenPictureBytes(const std::string&, std::span<const std::uint8_t>) { return {}; }

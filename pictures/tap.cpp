#include "pictures/containers.h"

ContainerContents ReadTap(std::span<const std::uint8_t>) { return {}; }

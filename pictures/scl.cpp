#include "pictures/containers.h"

ContainerContents ReadScl(std::span<const std::uint8_t>) { return {}; }

#include "pictures/containers.h"

ContainerContents ReadTrd(std::span<const std::uint8_t>) { return {}; }

#include "pictures/containers.h"

ContainerContents ReadZip(std::span<const std::uint8_t>) { return {}; }

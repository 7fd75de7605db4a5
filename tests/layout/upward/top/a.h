#pragma once

#include "bottom/b.h"

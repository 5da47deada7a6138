// The library's two-valued type: 16 bits, false 0, true 1; every non-zero value tests true.
#pragma once

#include <cstdint>

typedef int16_t boolean;

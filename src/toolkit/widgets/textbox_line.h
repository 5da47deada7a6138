// A line's length as both text box classes read it: the logic class to edit and wrap the
// lines, the text class to place the cursor a click gives.
#pragma once

#include <cstring>

#include "toolkit/widgets/textbox.h"

inline constexpr int kLineChars = TEXTBOX_TYPE::kLineBytes - 1;

inline int length_of(const char* line) {
    return line ? int(strnlen(line, kLineChars)) : 0;
}

// The label's logic (LABEL_TYPE): its text and length.
#include "toolkit/widgets/label.h"

#include <cstdlib>
#include <cstring>

#include "foundation/genutil.h"

// Holds an owned copy of the text and its length, and starts out disabled.
LABEL_TYPE::LABEL_TYPE() {
    kind = GUI_LABEL;
    enabled = 0;
}

LABEL_TYPE::~LABEL_TYPE() {
    std::free(text);
    text = nullptr;
}

void LABEL_TYPE::change_text(const char* new_text) {
    text = create_ptr(new_text ? new_text : "", text);
    const std::size_t n = std::strlen(text);
    // The count stops at 32767, since a larger one would not fit int16_t.
    length = int16_t(n > INT16_MAX ? INT16_MAX : n);
}

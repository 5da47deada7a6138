// A program that takes the console over, as the editor does, and then crashes (an access
// violation) or aborts, for the test that the console comes back from a crash:
//   crash_probe segv|abort
// It waits for one key first, so that the test sees the screen taken over.
#include <cstdlib>
#include <cstring>

#include "input/keyboard.h"
#include "platform/machine/video.h"
#include "toolkit/base/screen.h"

int main(int argc, char** argv) {
    platform::set_text_mode(platform::kTallRows);
    const char* text = "crash probe: press a key";
    for (std::size_t i = 0; text[i]; ++i) {
        textvga_ptr[i * 2] = uint8_t(text[i]);
        textvga_ptr[i * 2 + 1] = 0x1F;
    }
    while (!keyboard.key_hit()) {
    }
    keyboard.get_key();
    if (argc > 1 && std::strcmp(argv[1], "abort") == 0) std::abort();
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}

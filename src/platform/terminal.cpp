// Placeholder until the terminal backend lands.
#include "backend.h"

namespace platform {
namespace {
class NullBackend : public Backend {
public:
    void pump(int) override {}
    void present() override {}
    void mode_changed(int) override {}
    void release() override {}
};
}  // namespace
Backend* make_terminal_backend() { return new NullBackend; }
bool detected_mouse_support() { return true; }
}  // namespace platform

#include "platform/machine/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "platform/machine/backend.h"

namespace platform {
namespace {

// The local time of `t`; the two systems spell the thread-safe call differently.
void local_time(const std::time_t& t, std::tm& local) {
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
}

bool manual = false;
uint64_t manual_ms = 0; // milliseconds since midnight on the manual clock

uint64_t ms_since_midnight() {
    if (manual) return manual_ms % (24ull * 3600 * 1000); // the day wraps at midnight
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    local_time(t, local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    return (uint64_t(local.tm_hour) * 3600 + uint64_t(local.tm_min) * 60 + uint64_t(local.tm_sec)) *
               1000 +
           uint64_t(ms);
}

} // namespace

uint32_t bios_ticks() {
    // The PC timer runs at 1193182 / 65536 Hz, about 18.2065 ticks a second.
    return uint32_t(ms_since_midnight() * 1193182 / 65536 / 1000);
}

void delay_ms(unsigned milliseconds) {
    if (manual) {
        manual_ms += milliseconds;
        return;
    }
    backend().present();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

Date today() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    local_time(t, local);
    return {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

TimeOfDay time_of_day() {
    const uint64_t ms = ms_since_midnight();
    return {int(ms / 3600000), int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms / 10 % 100)};
}

void use_manual_clock(bool on) {
    if (on && !manual) manual_ms = 12 * 3600 * 1000; // noon: far from the midnight wrap
    manual = on;
}

void advance_clock(unsigned milliseconds) {
    manual_ms += milliseconds;
}

} // namespace platform

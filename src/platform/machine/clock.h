// The BIOS tick counter, pauses, date and time of day.
#pragma once

#include <cstdint>

namespace platform {

// Ticks of the system timer since midnight (about 18.2 a second).
uint32_t bios_ticks();
// Pauses the program. The buffer is shown first, so that what was painted before the
// pause is seen during it.
void delay_ms(unsigned milliseconds);

struct Date {
    int day, month, year;
};
struct TimeOfDay {
    int hour, minute, second, hundredths;
};
Date today();
TimeOfDay time_of_day();

// Tests run on a clock of their own: time stands still until advanced, and a pause
// advances it instead of sleeping.
void use_manual_clock(bool manual);
void advance_clock(unsigned milliseconds);

} // namespace platform

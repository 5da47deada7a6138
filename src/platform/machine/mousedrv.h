// The mouse driver's interrupt 0x33 functions, in its virtual pixels (8 per cell), fed
// by the backend's mouse reports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/machine/backend.h" // MouseEvent

namespace platform {

// Function 0: reset. Returns the status (0xFFFF with a driver, 0 without) and stores the
// number of buttons.
int mouse_reset(int* buttons);
void mouse_show(); // function 1
void mouse_hide(); // function 2
// Function 3 (a poll point): position and button bits (1 left, 2 right, 4 middle).
void mouse_get_position(int* x, int* y, int* buttons);
// Functions 5 and 6: button state, count of presses (releases) of `button` since the
// last such query (the count is then reset) and the position of the last one.
void mouse_press_info(int button, int* state, int* count, int* x, int* y);
void mouse_release_info(int button, int* state, int* count, int* x, int* y);
void mouse_set_horizontal_range(int min, int max);         // function 7
void mouse_set_vertical_range(int min, int max);           // function 8
void mouse_set_mickey_ratio(int horizontal, int vertical); // function 15

// Driver presence (a terminal without mouse support, or a test, has none).
void set_mouse_driver_present(bool present);
bool mouse_driver_present();
int mouse_hide_level(); // the driver's hide counter: 0 shown, below 0 hidden

// Fed by the backends, in arrival order. The driver takes at most one press or release
// into its counts per position query, so that a program polling once per turn sees
// every press and every release, on successive turns.
void push_mouse_event(const MouseEvent& event);
bool mouse_events_pending();
std::size_t mouse_events_queued();
void clear_mouse_events();
// A mode switch gives the driver the ranges of the new screen, as drivers do.
void mouse_mode_changed(int rows);

} // namespace platform

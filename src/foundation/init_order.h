// The order in which the program's global objects are built is behaviour: the keyboard
// first, then the mouse (which resets the driver), the screen pointers, the save-game
// file object, and the editor's objects last. Objects with a priority are built in
// increasing priority before all others and destroyed in the reverse order.
#pragma once

#define ZQ_INIT_KEYBOARD __attribute__((init_priority(1001)))
#define ZQ_INIT_MOUSE __attribute__((init_priority(1002)))
#define ZQ_INIT_SCREEN __attribute__((init_priority(1003)))
#define ZQ_INIT_DAGFILE __attribute__((init_priority(1004)))
#define ZQ_INIT_EDITOR __attribute__((init_priority(1005)))

// What shows the text buffer and delivers the keys and the mouse: the terminal by
// default, the script screen in tests.
#pragma once

namespace platform {

class Backend {
  public:
    virtual ~Backend() = default;
    // Called at every poll point. Delivers the input that arrived and shows the buffer.
    // `idle_polls` counts the polls in a row, this one included, that found the program
    // idle (0: busy); a backend that can wait for input sleeps from kIdlePollsBeforeSleep.
    virtual void pump(int idle_polls) = 0;
    // Shows what changed now, without taking input (before a pause).
    virtual void present() = 0;
    // The text mode changed.
    virtual void mode_changed(int rows) = 0;
    // Gives the display back (standard mode, the fatal report, the end of the program).
    virtual void release() = 0;
};

// A program may come to a poll point twice before it takes what the last poll brought
// (the keyboard's test, then its read; a loop that polls and then reads a keyboard
// handler's ring): the third idle poll in a row is the first that may sleep. Idle polls
// make no system call, so the two before it cost nothing.
constexpr int kIdlePollsBeforeSleep = 3;

// Whether the terminal we run on reports the mouse; decided from the environment alone,
// so that the mouse driver can be reset before anything else is built.
bool detected_mouse_support();

// The backend in use; the terminal backend is made on first use.
Backend& backend();
// The terminal backend (terminal.cpp), one for the program.
Backend* make_terminal_backend();
// Puts a backend in place (tests); null goes back to the terminal.
void set_backend(Backend* backend);

// Gives the terminal back if it was taken over (the fatal report calls this before it
// prints, and it runs at exit).
void release_display();

// What SIGINT, SIGTERM and SIGHUP do, run at the next poll point: by default the
// display is given back and the program ends through exit(1). A program with its own
// exit command puts that here, so such a signal ends it as the command would.
using QuitHandler = void (*)();
void set_quit_handler(QuitHandler handler);
// Runs the quit handler (a backend calls it at a poll point after such a signal).
[[noreturn]] void quit_requested();

} // namespace platform

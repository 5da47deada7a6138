// The seam between the emulated PC and what shows it: the terminal, the Windows console,
// the script screen of the tests. A backend implements Backend; it hands the machine
// what it takes in through the input sink below and reads the screen through the view,
// and it knows nothing else of the machine. The machine knows no backend: it asks for
// the default one by name, and the build links the one it names.
#pragma once

#include <cstdint>

#include "platform/machine/keystroke.h"
#include "platform/machine/screen_area.h"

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
// Input waiting untaken at an idle poll is usually about to be taken (a key seen by one
// poll and read after the next); only a loop that keeps leaving it there (a drag that
// reads only the mouse) may sleep on it, from this many idle polls on.
constexpr int kIdlePollsWithInputWaiting = 32;
// While such a backlog is worked off, a poll that does not sleep shows the screen and
// takes in what came meanwhile at most this often.
constexpr uint64_t kBacklogLookMs = 40;

// ---- The backend in use ----------------------------------------------------------------

// The backend a program shows its screen through unless it puts another in place: the
// one its build links as the default (the `platform` target names it: the terminal on
// POSIX). That backend defines these two; the first is called once, on first use, the
// second before anything is built, so that the mouse driver can be reset.
extern "C" Backend* zarquel_default_backend();
extern "C" bool zarquel_default_backend_has_mouse();

// The backend in use: the one put in place, else the default one.
Backend& backend();
// Puts a backend in place (tests); null goes back to the default one.
void set_backend(Backend* backend);

// Gives the display back if it was taken over (the fatal report calls this before it
// prints, and it runs at exit).
void release_display();

// ---- What the user chose for the display -----------------------------------------------

// The choices the command line passes down to whatever shows the screen; each backend
// takes what applies to it (a terminal: all; a console: none).
struct DisplayChoices {
    // The colours the PC's sixteen are shown in: the PC's own values wherever the display
    // can show them, or its own palette (a terminal's theme). Unset: as the environment
    // says (a terminal backend reads ZARQUEL_PALETTE), the PC's by default.
    enum class Palette : uint8_t { Unset, Pc, Own };
    Palette palette = Palette::Unset;
    // Ask the display to take the text mode's size when it is smaller; never by default.
    bool ask_size = false;
    bool operator==(const DisplayChoices&) const = default;
};
// Set before the display is first taken over.
void set_display_choices(const DisplayChoices& choices);
const DisplayChoices& display_choices();

// ---- What a backend hands the machine ---------------------------------------------------

// One report of the pointing device, in cells of the text screen.
struct MouseEvent {
    enum Kind : uint8_t { Motion, Press, Release };
    Kind kind = Motion;
    uint8_t button = 0; // 0 left, 1 right, 2 middle
    int16_t column = 0; // cell, counted from 0
    int16_t row = 0;
    bool operator==(const MouseEvent&) const = default;
};

// A key stroke, into the BIOS buffer (or to a keyboard handler on vector 9). No stroke is
// ever dropped, however many arrive at once.
void deliver_key(const KeyStroke& stroke);
// A mouse report, into the driver's queue, in arrival order. A press beside the text
// screen (on a display larger than it) is no click on the screen's edge and is left out;
// releases and motion there still count, so that no button stays down.
void deliver_mouse(const MouseEvent& event);
// Whether keys or mouse reports were delivered that the program has not taken yet.
bool input_waiting();

// What SIGINT, SIGTERM and SIGHUP (a console's Ctrl+C, close, logoff) do, run at the
// next poll point: by default the display is given back and the program ends through
// exit(1). A program with its own exit command puts that here, so such a request ends
// it as the command would.
using QuitHandler = void (*)();
void set_quit_handler(QuitHandler handler);
// Runs the quit handler (a backend calls it at a poll point after such a request).
[[noreturn]] void quit_requested();

// ---- What a backend shows -----------------------------------------------------------------

// The screen as the program left it, read-only.
struct ScreenView {
    const uint8_t* cells = nullptr; // rows rows of 80 cells: character byte, attribute byte
    int rows = 0;                   // of the text mode
    TextCursor cursor;
    FocusMark focus;
    PinnedRows pinned;  // kept in view at the bottom of a display smaller than the screen
    // The windows raised over the screen (a dialog, the picker): a display that cannot
    // show the tallest above the pinned rows gives it their place.
    RaisedWindows raised;
    bool mouse = false; // the program has a mouse driver: mouse reports are wanted
};
ScreenView screen_view();
// Whether the program has written anything into the shown rows since the buffer was last
// blanked (a cell other than a blank in light grey on black): until then a backend has
// nothing to show, and a program that ends before it leaves the display as it was.
bool screen_painted(const ScreenView& view);

} // namespace platform

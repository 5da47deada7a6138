// What the environment says of the terminal: its name, the variables terminals set of
// themselves, whether a multiplexer stands between, and what the user chose. Read once;
// the decisions taken from it are pure functions, tested with plain tables.
#pragma once

#include <string>

#include "platform/machine/backend.h"
#include "platform/terminal/term_render.h"

namespace platform {

struct TermEnvironment {
    std::string term;            // TERM
    std::string colorterm;       // COLORTERM: "truecolor" or "24bit" where it shows any colour
    std::string vte_version;     // VTE_VERSION: GNOME Terminal and the other VTE terminals
    std::string konsole_version; // KONSOLE_VERSION
    std::string kitty_window;    // KITTY_WINDOW_ID
    std::string alacritty_window; // ALACRITTY_WINDOW_ID (or ALACRITTY_SOCKET, ALACRITTY_LOG)
    std::string xterm_version;   // XTERM_VERSION: "XTerm(379)"
    std::string palette;         // ZARQUEL_PALETTE: "terminal" keeps the terminal's colours
    bool tmux = false;           // TMUX is set
    bool gnu_screen = false;     // STY is set
};

// The environment of this process.
TermEnvironment read_environment();

// tmux or GNU screen, by their own terminal names; a terminal started from inside one
// inherits its variable but sets a name of its own.
bool in_multiplexer(const TermEnvironment& env);
// GNU screen, not tmux inside it nor it inside tmux: erases do not take the pen's
// background, and there is no alternate screen unless its user turned it on.
bool in_gnu_screen(const TermEnvironment& env);
// How many colours the terminal shows (TermCaps::colours: 8, 16, 256 or kDirectColours),
// the palette chosen taken into account: the terminal's own keeps its sixteen.
int terminal_colours(const TermEnvironment& env, DisplayChoices::Palette palette);
// Whether the terminal repeats a glyph by REP (CSI n b): tmux, and the terminals known
// to, by their variables (xterm, VTE, konsole, kitty, alacritty). Not GNU screen, urxvt
// or the Linux console, nor any terminal not known.
Repeat terminal_repeats(const TermEnvironment& env);

} // namespace platform

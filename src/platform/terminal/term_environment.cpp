#include "platform/terminal/term_environment.h"

#include <cstdlib>

#include "platform/terminal/term_render.h"

namespace platform {
namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool contains(const std::string& s, const char* part) {
    return s.find(part) != std::string::npos;
}

int number(const std::string& s, std::size_t from = 0) {
    int n = 0;
    for (std::size_t i = from; i < s.size() && s[i] >= '0' && s[i] <= '9' && n < 1000000; ++i)
        n = n * 10 + (s[i] - '0');
    return n;
}

// Terminals that take 38;2 and 48;2 and show the colour given, known by the variables
// they set of themselves; inside a multiplexer those belong to the terminal outside it.
bool shows_any_colour(const TermEnvironment& env) {
    if (env.colorterm == "truecolor" || env.colorterm == "24bit") return true;
    if (in_multiplexer(env)) return false;
    const std::string& t = env.term;
    if (contains(t, "direct") || t == "xterm-kitty" || t.starts_with("alacritty") || t == "st" ||
        t.starts_with("st-")) {
        return true;
    }
    // VTE from 0.36 on; xterm from patch 331 on, which draws the colour given, not the
    // nearest of its palette.
    if (number(env.vte_version) >= 3600) return true;
    if (!env.konsole_version.empty() || !env.kitty_window.empty() ||
        !env.alacritty_window.empty()) {
        return true;
    }
    if (env.xterm_version.starts_with("XTerm(")) return number(env.xterm_version, 6) >= 331;
    return false;
}

} // namespace

TermEnvironment read_environment() {
    TermEnvironment env;
    env.term = variable("TERM");
    env.colorterm = variable("COLORTERM");
    env.vte_version = variable("VTE_VERSION");
    env.konsole_version = variable("KONSOLE_VERSION");
    env.kitty_window = variable("KITTY_WINDOW_ID");
    env.alacritty_window = variable("ALACRITTY_WINDOW_ID");
    if (env.alacritty_window.empty()) env.alacritty_window = variable("ALACRITTY_SOCKET");
    if (env.alacritty_window.empty()) env.alacritty_window = variable("ALACRITTY_LOG");
    env.xterm_version = variable("XTERM_VERSION");
    env.palette = variable("ZARQUEL_PALETTE");
    env.tmux = std::getenv("TMUX") != nullptr;
    env.gnu_screen = std::getenv("STY") != nullptr;
    return env;
}

bool in_multiplexer(const TermEnvironment& env) {
    return (env.tmux || env.gnu_screen) &&
           (env.term.starts_with("tmux") || env.term.starts_with("screen"));
}

bool in_gnu_screen(const TermEnvironment& env) {
    return env.gnu_screen && !env.tmux;
}

int terminal_colours(const TermEnvironment& env, DisplayChoices::Palette palette) {
    const std::string& t = env.term;
    // Terminals that know only the eight colours draw bright foregrounds in bold.
    if (t == "linux" || t == "vt100" || t == "vt220" || t == "ansi" || t == "xterm-color" ||
        t == "cons25") {
        return !env.colorterm.empty() && t != "linux" ? 16 : 8;
    }
    if (palette == DisplayChoices::Palette::Unset) {
        palette = env.palette == "terminal" ? DisplayChoices::Palette::Own
                                            : DisplayChoices::Palette::Pc;
    }
    if (palette == DisplayChoices::Palette::Own) return 16;
    // GNU screen (4) knows the 256 colours where its terminal does, and no others.
    if (in_gnu_screen(env) && t.starts_with("screen")) return contains(t, "256") ? 256 : 16;
    if (shows_any_colour(env)) return kDirectColours;
    return contains(t, "256col") ? 256 : 16;
}

Repeat terminal_repeats(const TermEnvironment& env) {
    if (in_multiplexer(env)) {
        // The innermost one reads our bytes: tmux by its own name, or under screen's name
        // where screen's variable is not set. tmux repeats ASCII alone.
        const bool tmux = env.tmux && (env.term.starts_with("tmux") || !env.gnu_screen);
        return tmux ? Repeat::Ascii : Repeat::None;
    }
    if (env.term == "linux" || env.term.empty()) return Repeat::None;
    const bool known = env.xterm_version.starts_with("XTerm(") ||
                       number(env.vte_version) >= 6000 ||       // VTE 0.60 on
                       number(env.konsole_version) >= 210800 || // konsole 21.08 on
                       env.term == "xterm-kitty" || !env.kitty_window.empty() ||
                       env.term.starts_with("alacritty") || !env.alacritty_window.empty();
    return known ? Repeat::Any : Repeat::None;
}

} // namespace platform

// What the terminal backend takes from the environment: how many colours, and whether a
// multiplexer stands between.
#include <gtest/gtest.h>

#include "platform/terminal/term_environment.h"
#include "platform/terminal/term_render.h"

namespace {

using platform::DisplayChoices;
using platform::TermEnvironment;
// Feeds hand-built TermEnvironment values to terminal_colours, terminal_repeats, in_multiplexer
// and in_gnu_screen and compares the answers with tables of expected ones. env_of gives a case its
// terminal name, and a small setter adds the variables it needs, so the tests here never read the
// process's own environment. Each test builds its own values, so they share no state and can run
// in any order.
constexpr int kDirect = platform::kDirectColours;

// Fields other than the name keep TermEnvironment's defaults, so a case differs from a bare
// terminal only in what it sets itself.
TermEnvironment env_of(const char* term) {
    TermEnvironment env;
    env.term = term;
    return env;
}

TEST(TerminalColours, ThePcsOwnWhereTheTerminalShowsThemTheTerminalsOnRequest) {
    struct Case {
        const char* what;
        TermEnvironment env;
        int colours;
    };
    // Takes the setter as auto because every lambda has its own type. The setter edits a local
    // copy, which is returned by value, so a whole case fits in one table entry.
    const auto with = [](const char* term, auto set) {
        TermEnvironment env = env_of(term);
        set(env);
        return env;
    };
    const Case cases[] = {
        {"xterm without a version: its sixteen", env_of("xterm"), 16},
        {"a 256-colour name", env_of("xterm-256color"), 256},
        {"COLORTERM says any colour",
         with("xterm-256color", [](TermEnvironment& e) { e.colorterm = "truecolor"; }), kDirect},
        {"COLORTERM's other spelling",
         with("xterm", [](TermEnvironment& e) { e.colorterm = "24bit"; }), kDirect},
        {"konsole", with("xterm-256color", [](TermEnvironment& e) { e.konsole_version = "221203"; }),
         kDirect},
        {"a VTE terminal", with("xterm-256color", [](TermEnvironment& e) { e.vte_version = "7006"; }),
         kDirect},
        {"an old VTE", with("xterm", [](TermEnvironment& e) { e.vte_version = "3401"; }), 16},
        {"kitty by its name", env_of("xterm-kitty"), kDirect},
        {"alacritty by its name", env_of("alacritty"), kDirect},
        {"alacritty under xterm's name",
         with("xterm-256color", [](TermEnvironment& e) { e.alacritty_window = "94371"; }), kDirect},
        {"st", env_of("st-256color"), kDirect},
        {"xterm of patch 379", with("xterm", [](TermEnvironment& e) { e.xterm_version = "XTerm(379)"; }),
         kDirect},
        {"xterm of patch 330",
         with("xterm-256color", [](TermEnvironment& e) { e.xterm_version = "XTerm(330)"; }), 256},
        {"tmux: its 256, whatever terminal is outside",
         with("tmux-256color",
              [](TermEnvironment& e) {
                  e.tmux = true;
                  // Outside tmux this variable alone gives kDirect, as the konsole case shows.
                  // Here it describes the terminal around tmux, so the answer must stay at 256.
                  e.konsole_version = "221203";
              }),
         256},
        {"tmux told of any colour",
         with("tmux-256color",
              [](TermEnvironment& e) {
                  e.tmux = true;
                  // Unlike konsole's version, COLORTERM still counts inside tmux and lifts 256 to
                  // kDirect.
                  e.colorterm = "truecolor";
              }),
         kDirect},
        {"GNU screen: no 38;2 even where the terminal outside has it",
         with("screen",
              [](TermEnvironment& e) {
                  e.gnu_screen = true;
                  // The same value that lifts tmux to kDirect must change nothing here: the plain
                  // screen name gives 16.
                  e.colorterm = "truecolor";
              }),
         16},
        {"GNU screen with 256 colours",
         with("screen.xterm-256color", [](TermEnvironment& e) { e.gnu_screen = true; }), 256},
        {"the Linux console", env_of("linux"), 8},
        {"vt220", env_of("vt220"), 8},
        {"the user's setting keeps the terminal's palette",
         with("xterm-256color",
              [](TermEnvironment& e) {
                  e.colorterm = "truecolor";
                  // The setting beats both COLORTERM, which would give kDirect, and the name,
                  // which would give 256.
                  e.palette = "terminal";
              }),
         16},
        {"any other value of it does not",
         with("xterm-256color", [](TermEnvironment& e) { e.palette = "yes"; }), 256},
    };
    // Palette::Unset leaves the decision to the environment, its palette field included. EXPECT_EQ
    // lets the remaining cases run after a failure, and the label tells which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(platform::terminal_colours(c.env, DisplayChoices::Palette::Unset), c.colours)
            << c.what;
}

TEST(TerminalColours, TheOptionOverridesTheEnvironment) {
    TermEnvironment env = env_of("xterm-256color");
    env.colorterm = "truecolor";
    // Own brings the count down to 16 although COLORTERM alone would give kDirect.
    EXPECT_EQ(platform::terminal_colours(env, DisplayChoices::Palette::Own), 16);
    // Set only now, so that the environment asks for the opposite of the Pc option that follows.
    env.palette = "terminal";
    EXPECT_EQ(platform::terminal_colours(env, DisplayChoices::Palette::Pc), kDirect);
    // The same environment without an option gives 16, which shows that the setting was in force
    // and that Pc really overrode it just before.
    EXPECT_EQ(platform::terminal_colours(env, DisplayChoices::Palette::Unset), 16);
    // Eight colours stay eight, whichever palette.
    EXPECT_EQ(platform::terminal_colours(env_of("linux"), DisplayChoices::Palette::Own), 8);
}

TEST(TerminalEnvironment, RepeatOnlyWhereTheTerminalIsKnownToHaveIt) {
    const auto with = [](const char* term, auto set) {
        TermEnvironment env = env_of(term);
        set(env);
        return env;
    };
    using platform::Repeat;
    struct Case {
        const char* what;
        TermEnvironment env;
        Repeat repeat;
    };
    // Versions matter as well as names: VTE 7006 repeats anything and 5202 nothing, and
    // xterm-256color without a version variable gets None.
    const Case cases[] = {
        {"tmux: ASCII alone", with("tmux-256color", [](TermEnvironment& e) { e.tmux = true; }), Repeat::Ascii},
        {"tmux under screen's name", with("screen-256color", [](TermEnvironment& e) { e.tmux = true; }),
         Repeat::Ascii},
        {"GNU screen", with("screen", [](TermEnvironment& e) { e.gnu_screen = true; }), Repeat::None},
        {"one inside the other, under screen's name",
         with("screen",
              [](TermEnvironment& e) {
                  e.gnu_screen = true;
                  // With both set the answer is None, not tmux's Ascii. in_gnu_screen is expected
                  // to be false for this same combination in the next test, so that answer alone
                  // cannot decide the repeat.
                  e.tmux = true;
              }),
         Repeat::None},
        {"xterm", with("xterm", [](TermEnvironment& e) { e.xterm_version = "XTerm(379)"; }), Repeat::Any},
        {"VTE", with("xterm-256color", [](TermEnvironment& e) { e.vte_version = "7006"; }), Repeat::Any},
        {"an old VTE", with("xterm-256color", [](TermEnvironment& e) { e.vte_version = "5202"; }),
         Repeat::None},
        {"konsole", with("xterm-256color", [](TermEnvironment& e) { e.konsole_version = "221203"; }),
         Repeat::Any},
        {"kitty", env_of("xterm-kitty"), Repeat::Any},
        {"alacritty", env_of("alacritty"), Repeat::Any},
        {"urxvt", env_of("rxvt-unicode-256color"), Repeat::None},
        {"an xterm name alone", env_of("xterm-256color"), Repeat::None},
        {"the Linux console", env_of("linux"), Repeat::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::terminal_repeats(c.env), c.repeat) << c.what;
}

TEST(TerminalEnvironment, MultiplexersByTheirNamesAndVariables) {
    struct Case {
        const char* term;
        // The inputs; sty goes into the gnu_screen field.
        bool tmux, sty;
        // The expected answers. In these rows gnu_screen is true just where sty is set without
        // tmux, whatever the name, while multiplexer also needs a tmux or screen name: xterm with
        // sty set gives false and true.
        bool multiplexer, gnu_screen;
    } const cases[] = {
        {"tmux-256color", true, false, true, false},
        {"screen", false, true, true, true},
        {"screen-256color", true, false, true, false}, // tmux under screen's name
        {"screen", true, true, true, false},           // one inside the other
        {"xterm", false, true, false, true},           // a terminal started from screen
        {"xterm-256color", false, false, false, false},
    };
    for (const Case& c : cases) {
        TermEnvironment env = env_of(c.term);
        env.tmux = c.tmux;
        env.gnu_screen = c.sty;
        // The message runs name and flags together, so the row with both set reads screentruetrue.
        EXPECT_EQ(platform::in_multiplexer(env), c.multiplexer) << c.term << c.tmux << c.sty;
        EXPECT_EQ(platform::in_gnu_screen(env), c.gnu_screen) << c.term << c.tmux << c.sty;
    }
}

} // namespace

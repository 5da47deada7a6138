// The terminal's modes: what is set on entering the screen and what the undo gives back,
// written to a pipe in place of the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/terminal/term_modes.h"

namespace {

class Modes : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(::pipe2(fds_, O_NONBLOCK), 0); }
    void TearDown() override {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    std::string written() {
        std::string all;
        char buf[512];
        ssize_t n;
        while ((n = ::read(fds_[0], buf, sizeof buf)) > 0)
            all.append(buf, std::size_t(n));
        return all;
    }
    void enter(bool alt_escape) {
        platform::modes_enter_screen(fds_[1], true, alt_escape, 0, 0, 0, 0);
    }
    int fds_[2] = {-1, -1};
};

bool has(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

TEST_F(Modes, AltAsEscIsAskedAfterAQueryOfTheTerminalsOwnSetting) {
    enter(true);
    const std::string set = written();
    for (const char* mode : {"1036", "1039"}) {
        const std::size_t query = set.find(std::string("\x1b[?") + mode + "$p");
        const std::size_t on = set.find(std::string("\x1b[?") + mode + "h");
        ASSERT_NE(query, std::string::npos) << mode;
        ASSERT_NE(on, std::string::npos) << mode;
        // The terminal answers in order: the query must see the setting we found.
        EXPECT_LT(query, on) << mode;
    }
    // No answer yet: the undo resets both, xterm's default.
    EXPECT_TRUE(has(platform::modes_undo_sequence(), "\x1b[?1036l"));
    EXPECT_TRUE(has(platform::modes_undo_sequence(), "\x1b[?1039l"));
    platform::modes_restore();
    const std::string undo = written();
    EXPECT_TRUE(has(undo, "\x1b[?1036l\x1b[?1039l") || has(undo, "\x1b[?1039l\x1b[?1036l"));
    EXPECT_TRUE(has(undo, "\x1b[?1049l"));
}

TEST_F(Modes, TheUndoGivesBackWhatTheTerminalAnswered) {
    struct Case {
        int state;
        bool reset;
        const char* what;
    };
    const Case cases[] = {
        {1, false, "set: stays set"},
        {2, true, "reset: reset again"},
        {0, false, "a mode the terminal does not know: left alone"},
        {3, false, "always set"},
        {4, false, "always reset"},
    };
    for (const Case& c : cases) {
        enter(true);
        written();
        platform::modes_note_report(1036, c.state);
        platform::modes_note_report(1039, 1);
        // A second answer is stale: the first one is the answer to our query.
        platform::modes_note_report(1036, c.state == 1 ? 2 : 1);
        platform::modes_restore();
        const std::string undo = written();
        EXPECT_EQ(has(undo, "\x1b[?1036l"), c.reset) << c.what;
        EXPECT_FALSE(has(undo, "\x1b[?1039l")) << c.what;
        EXPECT_TRUE(has(undo, "\x1b[?7;25h")) << c.what; // autowrap and the cursor back
    }
}

TEST_F(Modes, TheEmergencyRestoreWritesTheUndoAsAnswersLeftIt) {
    enter(true);
    written();
    platform::modes_note_report(1039, 1);
    const std::string expected = platform::modes_undo_sequence();
    platform::modes_emergency_restore();
    EXPECT_EQ(written(), expected);
    EXPECT_TRUE(has(expected, "\x1b[?1036l"));
    EXPECT_FALSE(has(expected, "\x1b[?1039l"));
    // The screen is given back once: a second restore writes nothing.
    platform::modes_emergency_restore();
    platform::modes_restore();
    EXPECT_EQ(written(), "");
}

// A terminal that keeps autowrap per screen (konsole) must find it off in the alternate
// screen too, at the start and at every re-entry (a resume enters again), and the undo
// gives back on both screens what the terminal had.
TEST_F(Modes, AutowrapIsOffInsideTheAlternateScreenAndGivenBackOnTheWayOut) {
    struct Case {
        bool queries;
        int answer; // the terminal's answer to the autowrap query; 0: none
        bool given_back;
        const char* what;
    };
    const Case cases[] = {
        {true, 0, true, "no answer yet: on again, the default"},
        {true, 1, true, "it was on: on again"},
        {true, 2, false, "it was off: left off"},
        {false, 0, true, "a multiplexer is not asked: on again"},
        {true, 0, true, "entered again, as after a resume"},
    };
    for (const Case& c : cases) {
        enter(c.queries);
        const std::string set = written();
        const std::size_t alternate = set.find("\x1b[?1049h");
        ASSERT_NE(alternate, std::string::npos) << c.what;
        EXPECT_LT(set.find("\x1b[?25;7l"), alternate) << c.what;
        EXPECT_NE(set.find("\x1b[?7l", alternate), std::string::npos) << c.what;
        EXPECT_EQ(has(set, "\x1b[?7$p"), c.queries) << c.what;
        if (c.queries) {
            EXPECT_LT(set.find("\x1b[?7$p"), set.find("\x1b[?25;7l")) << c.what;
        }
        if (c.answer != 0) platform::modes_note_report(7, c.answer);
        platform::modes_restore();
        const std::string undo = written();
        const std::size_t leave = undo.find("\x1b[?1049l");
        ASSERT_NE(leave, std::string::npos) << c.what;
        const std::size_t inside = undo.find("\x1b[?7h");
        EXPECT_EQ(inside != std::string::npos && inside < leave, c.given_back) << c.what;
        EXPECT_EQ(undo.find("\x1b[?7;25h", leave) != std::string::npos, c.given_back) << c.what;
        EXPECT_NE(undo.find("25h", leave), std::string::npos) << c.what; // the cursor back
    }
}

TEST_F(Modes, WithoutAltAsEscNothingOfItIsSentOrUndone) {
    enter(false);
    EXPECT_FALSE(has(written(), "1036"));
    platform::modes_note_report(1036, 2); // an answer to a query we did not make
    platform::modes_restore();
    const std::string undo = written();
    EXPECT_FALSE(has(undo, "1036"));
    EXPECT_FALSE(has(undo, "1039"));
    EXPECT_EQ(undo.rfind("\x1b[0m", 0), 0u); // colours back to normal first
}

// A terminal without UTF-8 gets its lines from the DEC line-drawing set: every way out
// (the undo and the emergency restore alike) puts ASCII back in G0 before the alternate
// screen is left, and a UTF-8 terminal's undo stays as it was.
TEST_F(Modes, LinesFromTheLineDrawingSetAreUndoneOnTheWayOut) {
    for (const bool line_drawing : {true, false}) {
        platform::modes_use_line_drawing(line_drawing);
        enter(false);
        EXPECT_FALSE(has(written(), "\x1b(")) << "nothing designated on entering";
        const std::string undo = platform::modes_undo_sequence();
        EXPECT_EQ(has(undo, "\x1b(B"), line_drawing);
        if (line_drawing) {
            EXPECT_LT(undo.find("\x1b(B"), undo.find("\x1b[?1049l"));
        }
        platform::modes_emergency_restore();
        EXPECT_EQ(written(), undo) << line_drawing;
    }
    platform::modes_use_line_drawing(false);
}

} // namespace

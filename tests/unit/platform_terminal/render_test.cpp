// The renderer's bytes, replayed through a real terminal emulator, must give the frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/cp437.h"
#include "platform/term_render.h"

#ifdef ZARQUEL_HAVE_VTERM
#include <vterm.h>

using platform::TermCell;
using platform::TermColours;
using platform::TermFrame;

namespace {

// From the PC's colour number to the terminal's. The PC keeps blue in bit 0 and red in bit 2, the
// terminal the other way round, so those two bits change places: 3 (011) becomes 6 (110).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A libvterm terminal that keeps its screen from one feed() to the next, so partial updates land
// on what earlier ones left. The library holds a pointer to this object for its callback, and the
// destructor frees the terminal, so an Emulator must not be copied or moved.
class Emulator {
  public:
    Emulator(int rows, int columns) : vt_(vterm_new(rows, columns)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        // Static because libvterm keeps the pointer and does not copy the table. All emulators
        // share it; the user pointer tells the callback which one is meant.
        static VTermScreenCallbacks callbacks{};
        callbacks.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
            if (prop == VTERM_PROP_CURSORVISIBLE)
                static_cast<Emulator*>(user)->cursor_ = val->boolean;
            return 1;
        };
        vterm_screen_set_callbacks(screen_, &callbacks, this);
        // The reset comes after the callbacks are set, so the cursor state it establishes is
        // reported to cursor_ as well.
        vterm_screen_reset(screen_, 1);
        // The renderer expects autowrap off, as the terminal layer sets it.
        feed("\x1b[?7l");
    }
    ~Emulator() { vterm_free(vt_); }

    void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    // Compares every cell and the cursor with the frame; returns the first difference.
    std::string differences(const TermFrame& f, const TermColours& colours) const {
        for (int r = 0; r < f.rows; ++r) {
            for (int c = 0; c < f.columns; ++c) {
                VTermScreenCell cell{};
                vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
                const TermCell& want = f.at(r, c);
                const char32_t glyph = platform::cp437_to_unicode(want.character);
                // A cell that was never written holds 0 and counts as a space.
                const uint32_t got = cell.chars[0] ? cell.chars[0] : ' ';
                // Bits 0 to 3 are the foreground, 4 to 6 the background and bit 7 is blink. For
                // 0x9E that is foreground 14, background 1 and blinking. With 16 colours the
                // terminal must show foreground 8 + 3 = 11; with 8 it must show 3 and bold.
                const int fg = want.attribute & 0x0F, bg = (want.attribute >> 4) & 7;
                const int want_fg =
                    colours.colours < 16 ? kAnsi[fg & 7] : (fg >= 8 ? 8 : 0) + kAnsi[fg & 7];
                std::string where = "row " + std::to_string(r) + " column " + std::to_string(c);
                if (got != glyph) return where + ": character";
                // An RGB colour has no index to compare, so it counts as a difference.
                if (!VTERM_COLOR_IS_INDEXED(&cell.fg) || cell.fg.indexed.idx != want_fg) {
                    return where + ": foreground";
                }
                if (!VTERM_COLOR_IS_INDEXED(&cell.bg) || cell.bg.indexed.idx != kAnsi[bg]) {
                    return where + ": background";
                }
                if (bool(cell.attrs.blink) != bool(want.attribute & 0x80)) return where + ": blink";
                // Bold is checked only with 8 colours, where it is what sets the bright half of
                // the palette apart.
                if (colours.colours < 16 && bool(cell.attrs.bold) != (fg >= 8)) {
                    return where + ": bold";
                }
            }
        }
        if (cursor_ != f.cursor_visible) return "cursor visibility";
        // While the cursor is hidden its position does not matter, and the renderer may leave it
        // anywhere.
        if (f.cursor_visible) {
            VTermPos pos{};
            vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
            if (pos.row != f.cursor_row || pos.col != f.cursor_column) return "cursor position";
        }
        return "";
    }

  private:
    VTerm* vt_;
    VTermScreen* screen_;
    bool cursor_ = true;
};

TermFrame blank_frame(int rows, int columns) {
    TermFrame f;
    f.rows = rows;
    f.columns = columns;
    f.cells.assign(std::size_t(rows) * columns, TermCell{});
    return f;
}

uint32_t next_random(uint32_t& seed) {
    // The low bits of such a generator repeat after a few steps (the lowest merely alternates),
    // and the callers take remainders, so the lowest eight are dropped.
    seed = seed * 1664525 + 1013904223;
    return seed >> 8;
}

class Render : public ::testing::TestWithParam<int> {};

TEST_P(Render, EveryFrameReplaysToTheSameScreen) {
    const TermColours colours{GetParam()};
    Emulator emu(50, 80);
    TermFrame last = blank_frame(50, 80);
    uint32_t seed = 7;
    // Every character in every attribute, written in full.
    for (int i = 0; i < 50 * 80; ++i) {
        // The character starts again every 256 cells and the attribute rises by one every 16: cell
        // 1000 holds character 0xE8 with attribute 0x3E.
        last.cells[std::size_t(i)] = {uint8_t(i & 0xFF), uint8_t((i >> 4) & 0xFF)};
    }
    std::string out;
    // Without a previous frame there is nothing to compare with, so the whole screen is written.
    platform::render_frame(nullptr, last, colours, out);
    emu.feed(out);
    ASSERT_EQ(emu.differences(last, colours), "");

    // Then changes of every size, with the cursor coming and going.
    for (int round = 0; round < 60; ++round) {
        TermFrame next = last;
        // Every third round changes a single cell, the others from 0 to 399. The same cell may be
        // drawn twice, and the later value stays.
        const int changes = round % 3 == 0 ? 1 : int(next_random(seed) % 400);
        for (int k = 0; k < changes; ++k) {
            const std::size_t at = next_random(seed) % next.cells.size();
            // Values in braces are evaluated from left to right, so the character takes the first
            // number and the attribute the second on every compiler.
            next.cells[at] = {uint8_t(next_random(seed)), uint8_t(next_random(seed))};
        }
        next.cursor_visible = round % 4 != 0;
        next.cursor_row = int(next_random(seed) % 50);
        next.cursor_column = int(next_random(seed) % 80);
        out.clear();
        platform::render_frame(&last, next, colours, out);
        emu.feed(out);
        ASSERT_EQ(emu.differences(next, colours), "") << "round " << round;
        // The next update must start from what the emulator now shows, or the differences would be
        // worked out against the wrong screen.
        last = next;
    }
}

INSTANTIATE_TEST_SUITE_P(Colours, Render, ::testing::Values(16, 8));

TEST(RenderBytes, NothingChangedWritesNothing) {
    TermFrame f = blank_frame(25, 80);
    std::string out;
    platform::render_frame(&f, f, TermColours{}, out);
    EXPECT_TRUE(out.empty());
}

TEST(RenderBytes, OneRowChangeIsSmallAndBracketed) {
    TermFrame last = blank_frame(50, 80);
    TermFrame next = last;
    for (int c = 0; c < 80; ++c)
        next.at(10, c) = {uint8_t('A' + c % 26), 0x1E};
    std::string out;
    platform::render_frame(&last, next, TermColours{}, out);
    // The 80 characters share one attribute, so a single cursor move and colour setting should do.
    // Repeating the colour for each cell would go far beyond 200 bytes.
    EXPECT_LT(out.size(), 200u);
    // Searching backwards from position 0 can match only at the very start. The two eight-byte
    // marks switch synchronized output on and off, so that the terminal shows the update in one
    // step.
    EXPECT_EQ(out.rfind("\x1b[?2026h", 0), 0u);
    EXPECT_EQ(out.substr(out.size() - 8), "\x1b[?2026l");
}

TEST(RenderBytes, ColoursFollowThePcNumbering) {
    // Blue is the PC's colour 1 and the terminal's 4; brown is 6 and the terminal's 3.
    EXPECT_EQ(platform::sgr_for_attribute(0x16, TermColours{}), "\x1b[0;33;44m");
    // Foreground 14 is bright yellow: 90 + 3 with 16 colours, but bold and 30 + 3 with 8. The
    // leading 0 clears whatever the previous cells had set.
    EXPECT_EQ(platform::sgr_for_attribute(0x1E, TermColours{}), "\x1b[0;93;44m");
    EXPECT_EQ(platform::sgr_for_attribute(0x1E, TermColours{8}), "\x1b[0;1;33;44m");
    // 0xB8 is blink (5), background 3, which is the terminal's 6 (46), and foreground 8, the
    // bright black (90).
    EXPECT_EQ(platform::sgr_for_attribute(0xB8, TermColours{}), "\x1b[0;5;90;46m");
}

} // namespace

#endif // ZARQUEL_HAVE_VTERM

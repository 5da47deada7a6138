// The renderer's bytes, replayed through a real terminal emulator, must give the frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/machine/cp437.h"
#include "platform/terminal/term_render.h"

#ifdef ZARQUEL_HAVE_VTERM
#include <vterm.h>

using platform::TermCaps;
using platform::TermCell;
using platform::TermFrame;

namespace {

constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC's sixteen colours as red, green and blue, and the nearest of them in the
// 256-colour palette's cube and greys.
constexpr uint32_t kPcRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr int kNearest256[16] = {16, 19, 34, 37, 124, 127, 130, 248,
                                 240, 63, 83, 87, 203, 207, 227, 231};

// Whether the emulator shows PC colour `pc` as the terminal's colours say it should be
// written: its red, green and blue, its nearest of the 256, or the terminal's own (a
// foreground of eight colours drops the bright bit, which goes to bold).
bool shows_colour(const VTermColor& got, int pc, bool foreground, const TermCaps& caps) {
    // Black and white go out as the 256's cube corners, which are exactly they.
    if (caps.colours >= 256 && (pc == 0 || pc == 15))
        return VTERM_COLOR_IS_INDEXED(&got) && got.indexed.idx == (pc == 0 ? 16 : 231);
    if (caps.colours >= platform::kDirectColours) {
        const uint32_t want = kPcRgb[pc];
        return VTERM_COLOR_IS_RGB(&got) && got.rgb.red == (want >> 16) &&
               got.rgb.green == ((want >> 8) & 0xFF) && got.rgb.blue == (want & 0xFF);
    }
    if (!VTERM_COLOR_IS_INDEXED(&got)) return false;
    if (caps.colours >= 256) return got.indexed.idx == kNearest256[pc];
    const int bright = foreground && caps.colours >= 16 && pc >= 8 ? 8 : 0;
    return got.indexed.idx == bright + kAnsi[pc & 7];
}

// The DEC special graphics set's lines and corners, as a VT100 draws them.
char32_t dec_line(char c) {
    switch (c) {
    case 'j': return U'┘';
    case 'k': return U'┐';
    case 'l': return U'┌';
    case 'm': return U'└';
    case 'n': return U'┼';
    case 'q': return U'─';
    case 't': return U'├';
    case 'u': return U'┤';
    case 'v': return U'┴';
    case 'w': return U'┬';
    case 'x': return U'│';
    default: return U'?';
    }
}

// What a terminal shows for a code: its Unicode look, or in seven bits its line from the
// line-drawing set or its ASCII.
char32_t shown_glyph(uint8_t code, const TermCaps& caps) {
    if (caps.utf8) return platform::cp437_to_unicode(code);
    if (const char line = platform::cp437_to_line_drawing(code)) return dec_line(line);
    return char32_t(platform::cp437_to_ascii(code));
}

bool seven_bit(const std::string& bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) > 0x7F) return false;
    }
    return true;
}

// Whether a blank (or any other character outside the set's lines) is written while G0
// holds the line-drawing set.
bool non_line_in_line_drawing(const std::string& out) {
    bool lines = false;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out.compare(i, 3, "\x1b(0") == 0 || out.compare(i, 3, "\x1b(B") == 0) {
            lines = out[i + 2] == '0';
            i += 2;
        } else if (out[i] == '\x1b') {
            // A CSI sequence: parameters, intermediates and its final byte.
            i += 2;
            while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E))
                ++i;
        } else if (lines && std::strchr("jklmnqtuvwx", out[i]) == nullptr &&
                   static_cast<unsigned char>(out[i]) >= 0x20) {
            return true;
        }
    }
    return false;
}

std::string utf8(char32_t u) {
    std::string s;
    if (u < 0x80) {
        s += char(u);
    } else if (u < 0x800) {
        s += char(0xC0 | (u >> 6));
        s += char(0x80 | (u & 0x3F));
    } else {
        s += char(0xE0 | (u >> 12));
        s += char(0x80 | ((u >> 6) & 0x3F));
        s += char(0x80 | (u & 0x3F));
    }
    return s;
}

class Emulator {
  public:
    // `utf8` off: a terminal of a single-byte character set, which shows a UTF-8 sequence
    // as several wrong characters.
    Emulator(int rows, int columns, bool utf8 = true) : vt_(vterm_new(rows, columns)) {
        vterm_set_utf8(vt_, utf8);
        screen_ = vterm_obtain_screen(vt_);
        static VTermScreenCallbacks callbacks{};
        callbacks.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
            if (prop == VTERM_PROP_CURSORVISIBLE)
                static_cast<Emulator*>(user)->cursor_ = val->boolean;
            return 1;
        };
        vterm_screen_set_callbacks(screen_, &callbacks, this);
        vterm_screen_reset(screen_, 1);
        // The renderer expects autowrap off, as the terminal layer sets it.
        feed("\x1b[?7l");
    }
    ~Emulator() { vterm_free(vt_); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
    void resize(int rows, int columns) { vterm_set_size(vt_, rows, columns); }

    // Columns [from, to) of row `r` as the terminal shows them, in UTF-8.
    std::string row_text(int r, int from, int to) const {
        std::string text;
        for (int c = from; c < to; ++c) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
            text += utf8(cell.chars[0] ? cell.chars[0] : ' ');
        }
        return text;
    }

    // Compares every cell and the cursor with the frame; returns the first difference.
    std::string differences(const TermFrame& f, const TermCaps& caps) const {
        for (int r = 0; r < f.rows; ++r) {
            for (int c = 0; c < f.columns; ++c) {
                const std::string d = cell_difference(r, c, f.at(r, c), caps);
                if (!d.empty())
                    return "row " + std::to_string(r) + " column " + std::to_string(c) + ": " + d;
            }
        }
        if (cursor_ != f.cursor_visible) return "cursor visibility";
        if (f.cursor_visible) {
            VTermPos pos{};
            vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
            if (pos.row != f.cursor_row || pos.col != f.cursor_column) return "cursor position";
        }
        return "";
    }

  private:
    std::string cell_difference(int r, int c, const TermCell& want, const TermCaps& caps) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
        const char32_t glyph = shown_glyph(want.character, caps);
        const uint32_t got = cell.chars[0] ? cell.chars[0] : ' ';
        const int fg = want.attribute & 0x0F, bg = (want.attribute >> 4) & 7;
        if (got != glyph) return "character";
        // A blank shows its background and blink alone: the renderer may leave the
        // pen's foreground (and intensity) as they are for it.
        const bool shows_foreground = glyph != ' ';
        // In reverse video the colours set are shown the other way round.
        const VTermColor& shown_fg = cell.attrs.reverse ? cell.bg : cell.fg;
        const VTermColor& shown_bg = cell.attrs.reverse ? cell.fg : cell.bg;
        if (shows_foreground && !shows_colour(shown_fg, caps.colours < 16 ? fg & 7 : fg, true, caps))
            return "foreground";
        if (!shows_colour(shown_bg, bg, false, caps)) return "background";
        if (bool(cell.attrs.blink) != bool(want.attribute & 0x80)) return "blink";
        if (shows_foreground && caps.colours < 16 && bool(cell.attrs.bold) != (fg >= 8))
            return "bold";
        return "";
    }

    VTerm* vt_;
    VTermScreen* screen_;
    bool cursor_ = true;
};

TermFrame blank_frame(int rows, int columns, uint8_t attribute = 0x07) {
    TermFrame f;
    f.rows = rows;
    f.columns = columns;
    f.cells.assign(std::size_t(rows) * columns, TermCell{' ', attribute});
    return f;
}

struct Random {
    uint32_t seed;
    uint32_t next() {
        seed = seed * 1664525 + 1013904223;
        return seed >> 8;
    }
    int below(int n) { return int(next() % uint32_t(n)); }
    bool chance(int percent) { return below(100) < percent; }
};

// Attributes as the editor uses them: a few, with now and then a blinking or bright one.
uint8_t some_attribute(Random& rnd) {
    static const uint8_t common[] = {0x07, 0x1E, 0x1F, 0x70, 0x30, 0x17, 0x4E, 0x0F};
    if (rnd.chance(15)) return uint8_t(rnd.next());
    return common[rnd.below(int(sizeof common))];
}

// One change of the kinds a text screen sees: a filled box (a dialog, a cleared field),
// a line of text (a label, a list entry), rows moved (a list scrolled), a cell.
void change_frame(TermFrame& f, Random& rnd) {
    const int r = rnd.below(f.rows), c = rnd.below(f.columns);
    switch (rnd.below(4)) {
    case 0: {
        const int h = 1 + rnd.below(f.rows - r), w = 1 + rnd.below(f.columns - c);
        const TermCell fill{uint8_t(rnd.chance(80)   ? ' '
                                    : rnd.chance(50) ? 0
                                                     : 0xB0),
                            some_attribute(rnd)};
        for (int y = r; y < r + h; ++y)
            for (int x = c; x < c + w; ++x)
                f.at(y, x) = fill;
        break;
    }
    case 1: {
        const uint8_t attribute = some_attribute(rnd);
        const int length = 1 + rnd.below(30);
        for (int x = c; x < c + length && x < f.columns; ++x) {
            const bool space = rnd.chance(20);
            f.at(r, x) = {uint8_t(space ? ' ' : 'a' + rnd.below(26)), attribute};
        }
        break;
    }
    case 2: {
        const int w = 1 + rnd.below(f.columns - c);
        for (int y = 0; y + 1 < f.rows; ++y)
            for (int x = c; x < c + w; ++x)
                f.at(y, x) = f.at(y + 1, x);
        break;
    }
    default: f.at(r, c) = {uint8_t(rnd.next()), uint8_t(rnd.next())}; break;
    }
}

// Whatever a terminal may hold when its content is not known: text, colours, a moved
// cursor, and in seven bits the line-drawing set left in G0.
std::string garbage(Random& rnd, const TermCaps& caps) {
    std::string s = std::string(caps.utf8 || rnd.chance(50) ? "" : "\x1b(0") + "\x1b[" +
                    std::to_string(1 + rnd.below(20)) + ";" + std::to_string(1 + rnd.below(20)) +
                    "H\x1b[1;5;3" + std::to_string(rnd.below(8)) + ";4" +
                    std::to_string(rnd.below(8)) + "m";
    for (int i = 0; i < 200; ++i)
        s += char('!' + rnd.below(90));
    return s + (rnd.chance(50) ? "\x1b[?25h" : "\x1b[?25l");
}

struct Setup {
    TermCaps caps;
    uint32_t seed;
};

// A setup by what it sets: "colours16_erase_raw_utf8_seed7".
std::string setup_name(const Setup& s) {
    const std::string colours = s.caps.colours >= platform::kDirectColours
                                    ? "direct"
                                    : std::to_string(s.caps.colours);
    return "colours" + colours + (s.caps.repeat == platform::Repeat::Any ? "_rep" : s.caps.repeat == platform::Repeat::Ascii ? "_repascii" : "") + (s.caps.erase ? "_erase" : "_noerase") +
           (s.caps.raw_output ? "_raw" : "_cooked") + (s.caps.utf8 ? "_utf8" : "_7bit") + "_seed" +
           std::to_string(s.seed);
}
void PrintTo(const Setup& s, std::ostream* os) {
    *os << setup_name(s);
}

class Render : public ::testing::TestWithParam<Setup> {};

// Any sequence of frames, each rendered against the one before (pen and cursor carried
// over, erases, relative moves), shows in the emulator exactly what the frame holds.
// Now and then the terminal's content is lost (a resize, a resume): the frame after it is
// rendered from scratch over whatever the terminal then shows.
TEST_P(Render, EverySequenceOfFramesReplaysToTheFrames) {
    const TermCaps caps = GetParam().caps;
    Random rnd{GetParam().seed};
    int rows = 50, columns = 80;
    Emulator emu(rows, columns, caps.utf8);
    emu.feed(garbage(rnd, caps));
    TermFrame last = blank_frame(rows, columns, 0x1E);
    std::string out;
    platform::render_frame(nullptr, last, caps, out);
    emu.feed(out);
    ASSERT_EQ(emu.differences(last, caps), "");

    for (int round = 0; round < 150; ++round) {
        TermFrame next = last;
        const bool lost = rnd.chance(5);
        if (lost && rnd.chance(50)) {
            rows = 5 + rnd.below(46);
            columns = 10 + rnd.below(71);
            emu.resize(rows, columns);
            next = blank_frame(rows, columns);
        }
        for (int k = rnd.below(8); k >= 0; --k)
            change_frame(next, rnd);
        next.cursor_visible = rnd.chance(60);
        if (rnd.chance(50)) {
            next.cursor_row = rnd.below(rows);
            next.cursor_column = rnd.below(columns);
        }
        if (lost) emu.feed(garbage(rnd, caps));
        // Half the time the caller names the rows that may differ, as the terminal does
        // from the rows written: every row that differs, and some that do not.
        std::vector<uint8_t> may_differ(std::size_t(next.rows), 0);
        const bool named = !lost && next.rows == last.rows && rnd.chance(50);
        for (int r = 0; named && r < next.rows; ++r) {
            const bool differs = std::memcmp(&next.at(r, 0), &last.at(r, 0),
                                             sizeof(platform::TermCell) * next.columns) != 0;
            may_differ[std::size_t(r)] = differs || rnd.chance(20);
        }
        out.clear();
        platform::render_frame(lost ? nullptr : &last, next, caps, out,
                               named ? may_differ.data() : nullptr);
        emu.feed(out);
        ASSERT_EQ(emu.differences(next, caps), "") << "round " << round;
        if (!caps.utf8) {
            ASSERT_TRUE(seven_bit(out)) << "round " << round;
            ASSERT_FALSE(non_line_in_line_drawing(out)) << "round " << round;
        }
        last = next;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Caps, Render,
    ::testing::Values(Setup{{16, true, true}, 7}, Setup{{16, true, true}, 99},
                      Setup{{8, true, true}, 7}, Setup{{16, false, true}, 5},
                      Setup{{16, true, false}, 11}, Setup{{8, false, false}, 13},
                      Setup{{16, true, true, false}, 7}, Setup{{16, true, true, false}, 31},
                      Setup{{8, false, false, false}, 13},
                      Setup{{platform::kDirectColours, true, true}, 7},
                      Setup{{platform::kDirectColours, false, true}, 17},
                      Setup{{platform::kDirectColours, true, true, false}, 19},
                      Setup{{256, true, true}, 23}, Setup{{256, false, false}, 29},
                      Setup{{16, true, true, true, platform::Repeat::Any}, 37},
                      Setup{{platform::kDirectColours, false, true, false, platform::Repeat::Any}, 41},
                      Setup{{256, true, false, true, platform::Repeat::Ascii}, 43}),
    [](const ::testing::TestParamInfo<Setup>& info) { return setup_name(info.param); });

// Every character in every attribute, written in full and then changed.
TEST(RenderAll, EveryCharacterInEveryAttribute) {
    for (const TermCaps caps :
         {TermCaps{16, true, true}, TermCaps{8, true, true}, TermCaps{16, true, true, false},
          TermCaps{256, true, true}, TermCaps{platform::kDirectColours, true, true}}) {
        const int colours = caps.colours;
        Emulator emu(50, 80, caps.utf8);
        TermFrame last = blank_frame(50, 80);
        for (int i = 0; i < 50 * 80; ++i)
            last.cells[std::size_t(i)] = {uint8_t(i & 0xFF), uint8_t((i >> 4) & 0xFF)};
        std::string out;
        platform::render_frame(nullptr, last, caps, out);
        emu.feed(out);
        ASSERT_EQ(emu.differences(last, caps), "") << colours;
        TermFrame next = last;
        for (int i = 0; i < 50 * 80; ++i)
            next.cells[std::size_t(i)] = {uint8_t(255 - (i & 0xFF)), uint8_t(i & 0xFF)};
        out.clear();
        platform::render_frame(&last, next, caps, out);
        emu.feed(out);
        ASSERT_EQ(emu.differences(next, caps), "") << colours;
        if (!caps.utf8) {
            EXPECT_TRUE(seven_bit(out));
            EXPECT_FALSE(non_line_in_line_drawing(out));
        }
    }
}

// ---- the bytes themselves ----------------------------------------------------------

// A frame of the picker's shape: a list of entries, one of them under the selection bar.
TermFrame list_frame(int selected) {
    TermFrame f = blank_frame(50, 80, 0x1E);
    const char* names[] = {"Cast When Used: Levitate", "Cast When Used: Light", "Feather Weight",
                           "Strength Bonus"};
    for (int i = 0; i < 4; ++i) {
        const uint8_t attribute = i == selected ? 0x70 : 0x07;
        for (int c = 12; c < 50; ++c)
            f.at(12 + i, c) = {' ', attribute};
        for (int k = 0; names[i][k]; ++k)
            f.at(12 + i, 13 + k) = {uint8_t(names[i][k]), attribute};
    }
    return f;
}

std::string render(TermFrame* last, TermFrame& next, const TermCaps& caps = TermCaps{}) {
    std::string out;
    platform::render_frame(last, next, caps, out);
    return out;
}

std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        ++n;
    return n;
}

TEST(RenderBytes, NothingChangedWritesNothing) {
    TermFrame f = blank_frame(25, 80);
    TermFrame g = f;
    EXPECT_EQ(render(&f, g), "");
    EXPECT_EQ(g.pen, f.pen) << "the terminal's state goes on unchanged";
}

TEST(RenderBytes, OnlyUnknownContentIsCleared) {
    TermFrame first = list_frame(0);
    const std::string full = render(nullptr, first);
    EXPECT_EQ(count(full, "\x1b[2J"), 1u);
    // The blue background is the cleared screen's: only the list is written.
    EXPECT_LT(full.size(), 400u);
    TermFrame next = list_frame(1);
    EXPECT_EQ(count(render(&first, next), "\x1b[2J"), 0u);
}

TEST(RenderBytes, ThePenIsCarriedFromFrameToFrame) {
    TermFrame first = list_frame(0);
    render(nullptr, first);
    EXPECT_EQ(first.pen.attribute, 0x07); // the last cells written were list entries
    TermFrame next = first;
    next.at(20, 5) = {'x', 0x07};
    const std::string out = render(&first, next);
    EXPECT_EQ(out.find("\x1b[0"), std::string::npos) << "no reset of the pen";
    EXPECT_EQ(out.find('m'), std::string::npos) << "no colour at all: the pen has it";
}

TEST(RenderBytes, MovingTheSelectionBarIsShortAndUnbracketed) {
    TermFrame last = list_frame(0);
    render(nullptr, last);
    TermFrame next = list_frame(1);
    const std::string out = render(&last, next);
    EXPECT_LT(out.size(), 90u) << out;
    EXPECT_EQ(out.find("\x1b[?2026"), std::string::npos);
    EXPECT_EQ(count(out, "X"), 2u) << "each row's trailing blanks erased: " << out;
}

// Brackets where a frame could reach the terminal in pieces: three rows or more changed,
// in more than a kilobyte.
// A bar and a status line in one colour, list rows in another: the rows are written in
// the order that changes the pen once, not three times.
TEST(RenderBytes, RowsInTheOrderThatSparesPenChanges) {
    const auto with_status = [](int selected) {
        TermFrame f = list_frame(selected);
        f.at(46, 30) = {uint8_t('0' + selected), 0x70};
        return f;
    };
    TermFrame a = with_status(0), b = with_status(1), c = with_status(2);
    render(nullptr, a);
    render(&a, b);
    const std::string out = render(&b, c);
    EXPECT_LE(count(out, "m"), 1u) << out;
    Emulator emu(50, 80);
    TermFrame shown = with_status(0);
    std::string all = render(nullptr, shown);
    TermFrame one = with_status(1), two = with_status(2);
    all += render(&shown, one);
    all += render(&one, two);
    emu.feed(all);
    EXPECT_EQ(emu.differences(two, TermCaps{}), "");
}

TEST(RenderBytes, BracketsForLongFramesOfSeveralRows) {
    struct Case {
        int rows, columns; // changed, from the left, with box characters of 3 bytes
        bool bracketed;
    } const cases[] = {
        {1, 80, false}, {2, 80, false}, {3, 1, false},  {3, 80, false},
        {5, 80, true},  {10, 80, true}, {50, 80, true},
    };
    for (const Case& k : cases) {
        TermFrame last = blank_frame(50, 80);
        render(nullptr, last);
        TermFrame next = last;
        for (int r = 0; r < k.rows; ++r)
            for (int c = 0; c < k.columns; ++c)
                next.at(r, c) = {0xCD, 0x1F};
        const std::string out = render(&last, next);
        EXPECT_EQ(out.rfind("\x1b[?2026h", 0) == 0, k.bracketed) << k.rows << " rows";
        EXPECT_EQ(out.size() > 8 && out.substr(out.size() - 8) == "\x1b[?2026l", k.bracketed)
            << k.rows << " rows";
    }
    // The first frame of a full screen of text, too.
    TermFrame first = blank_frame(50, 80);
    for (TermCell& cell : first.cells)
        cell = {0xB1, 0x1E};
    EXPECT_EQ(render(nullptr, first).rfind("\x1b[?2026h", 0), 0u);
}

// How a run of blanks in one attribute goes out: as an erase where that is shorter.
struct BlankCase {
    const char* what;
    int from, length; // a run of blanks in row 5, written over text
    uint8_t attribute;
    bool erase; // the terminal erases in the pen's colour
    const char* expect;
    const char* never;
};
const BlankCase kBlankCases[] = {
    {"run to the row's end: EL", 40, 40, 0x1E, true, "\x1b[K", "X"},
    {"long run inside the row: ECH", 10, 30, 0x1E, true, "\x1b[30X", "\x1b[K"},
    {"short run: spaces", 10, 3, 0x1E, true, "   ", "X"},
    {"blinking blanks are written", 10, 30, 0x9E, true, "      ", "X"},
    {"no erase in the pen's colour: spaces", 40, 40, 0x1E, false, "      ", "\x1b[K"},
};

TEST(RenderBytes, BlankRuns) {
    for (const BlankCase& k : kBlankCases) {
        const TermCaps caps{16, k.erase, true};
        TermFrame last = blank_frame(10, 80, 0x07);
        for (int c = 0; c < 80; ++c)
            last.at(5, c) = {uint8_t('a' + c % 26), 0x07};
        const std::string first = render(nullptr, last, caps);
        TermFrame next = last;
        for (int c = k.from; c < k.from + k.length; ++c)
            next.at(5, c) = {' ', k.attribute};
        const std::string out = render(&last, next, caps);
        EXPECT_NE(out.find(k.expect), std::string::npos) << k.what << ": " << out;
        EXPECT_EQ(out.find(k.never), std::string::npos) << k.what << ": " << out;
        Emulator emu(10, 80);
        emu.feed(first + out);
        EXPECT_EQ(emu.differences(next, caps), "") << k.what;
    }
}

TEST(RenderBytes, NoLineFeedOrReturnWhileOutputIsProcessed) {
    const TermCaps caps{16, true, false};
    TermFrame last = blank_frame(50, 80);
    render(nullptr, last, caps);
    TermFrame next = last;
    for (int r = 0; r < 50; ++r)
        next.at(r, r % 3) = {'x', 0x07};
    const std::string out = render(&last, next, caps);
    EXPECT_EQ(out.find('\n'), std::string::npos);
    EXPECT_EQ(out.find('\r'), std::string::npos);
}

TEST(RenderBytes, ColoursFollowThePcNumbering) {
    // Blue is the PC's colour 1 and the terminal's 4; brown is 6 and the terminal's 3.
    EXPECT_EQ(platform::sgr_for_attribute(0x16, TermCaps{}), "\x1b[0;33;44m");
    EXPECT_EQ(platform::sgr_for_attribute(0x1E, TermCaps{}), "\x1b[0;93;44m");
    EXPECT_EQ(platform::sgr_for_attribute(0x1E, TermCaps{8}), "\x1b[0;1;33;44m");
    EXPECT_EQ(platform::sgr_for_attribute(0xB8, TermCaps{}), "\x1b[0;5;90;46m");
}

// Where the terminal shows any colour, the PC's own values; where it shows 256, the
// nearest of the cube and the greys; the pen still writes only what changed.
TEST(RenderBytes, ThePcsOwnColoursWhereTheTerminalShowsThem) {
    const TermCaps direct{platform::kDirectColours};
    const TermCaps nearest{256};
    struct Case {
        uint8_t attribute;
        const TermCaps& caps;
        const char* sgr;
    };
    const Case cases[] = {
        {0x1E, direct, "\x1b[0;38;2;255;255;85;48;2;0;0;170m"}, // yellow on blue
        {0x16, direct, "\x1b[0;38;2;170;85;0;48;2;0;0;170m"},   // brown, not dark yellow
        {0x78, direct, "\x1b[0;38;2;85;85;85;48;2;170;170;170m"},
        {0xB8, direct, "\x1b[0;5;38;2;85;85;85;48;2;0;170;170m"}, // the top bit blinks
        {0x1E, nearest, "\x1b[0;38;5;227;48;5;19m"},
        {0x0F, direct, "\x1b[0;38;5;231;48;5;16m"}, // the cube's corners, exact and short
        {0x07, nearest, "\x1b[0;38;5;248;48;5;16m"},
        {0x8F, nearest, "\x1b[0;5;38;5;231;48;5;16m"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::sgr_for_attribute(c.attribute, c.caps), c.sgr) << int(c.attribute);
    for (int colour = 0; colour < 16; ++colour) {
        const platform::PcRgb rgb = platform::pc_rgb(colour);
        EXPECT_EQ((uint32_t(rgb.red) << 16) | (uint32_t(rgb.green) << 8) | rgb.blue,
                  kPcRgb[colour]);
        EXPECT_EQ(platform::nearest_256(colour), kNearest256[colour]) << colour;
    }

    // Only the background changes: only the background is written.
    TermFrame last = blank_frame(3, 10);
    last.at(1, 2) = {'x', 0x1E};
    render(nullptr, last, direct);
    TermFrame next = last;
    next.at(1, 3) = {'y', 0x4E};
    const std::string out = render(&last, next, direct);
    EXPECT_NE(out.find("\x1b[48;2;170;0;0my"), std::string::npos) << out;
    Emulator emu(3, 10);
    emu.feed(render(nullptr, last, direct) + out);
    EXPECT_EQ(emu.differences(next, direct), "");
}

// A run of one glyph in one colour goes out as the glyph and REP where the terminal has
// it, to the row's last column too; blanks stay erases, and without REP nothing changes.
TEST(RenderBytes, RepeatedGlyphsByRep) {
    TermCaps caps{16, true, true, true, platform::Repeat::Any};
    TermFrame last = blank_frame(4, 80, 0x1F);
    render(nullptr, last, caps);
    TermFrame next = last;
    for (int c = 0; c < 80; ++c)
        next.at(0, c) = {0xCD, 0x1F}; // ═ across the whole row
    for (int c = 10; c < 13; ++c)
        next.at(2, c) = {'x', 0x1E}; // three: not worth a REP in ASCII
    next.at(2, 13) = {0xDB, 0x1E};
    next.at(2, 14) = {0xDB, 0x1E}; // two blocks: one REP of 1 costs what the glyph does
    std::string out = render(&last, next, caps);
    EXPECT_NE(out.find("\xE2\x95\x90\x1b[79b"), std::string::npos) << out;
    EXPECT_NE(out.find("xxx"), std::string::npos) << out;
    EXPECT_NE(out.find("\xE2\x96\x88\xE2\x96\x88"), std::string::npos) << out;
    Emulator emu(4, 80);
    emu.feed(render(nullptr, last, caps) + out);
    EXPECT_EQ(emu.differences(next, caps), "");
    // The cursor stays on the last column, as after the glyphs themselves.
    TermFrame after = next;
    after.at(1, 79) = {'y', 0x1E};
    const std::string more = render(&next, after, caps);
    emu.feed(more);
    EXPECT_EQ(emu.differences(after, caps), "") << more;

    caps.repeat = platform::Repeat::None;
    EXPECT_EQ(render(&last, next, caps).find("\x1b[79b"), std::string::npos);
    // tmux repeats ASCII alone: the line goes out whole, a run of letters by REP.
    caps.repeat = platform::Repeat::Ascii;
    TermFrame letters = next;
    for (int c = 20; c < 40; ++c)
        letters.at(3, c) = {'=', 0x1F};
    const std::string ascii = render(&last, letters, caps);
    EXPECT_EQ(ascii.find("\x1b[79b"), std::string::npos) << ascii;
    EXPECT_NE(ascii.find("=\x1b[19b"), std::string::npos) << ascii;
}

// ---- a terminal without UTF-8 ------------------------------------------------------

const TermCaps kSevenBit{16, true, true, false};

// Writes `codes` into row `row` of `f` from column `column` on.
void put(TermFrame& f, int row, int column, const std::string& codes, uint8_t attribute = 0x1F) {
    for (const char c : codes)
        f.at(row, column++) = {static_cast<uint8_t>(c), attribute};
}

// Where colours are long, a selection bar moving (light grey on black to black on light
// grey and back) costs SGR 7 and 27, not both colours twice; an erase after it still
// fills with the background shown.
TEST(RenderBytes, ASelectionBarByReverseVideo) {
    for (const TermCaps caps : {TermCaps{256}, TermCaps{platform::kDirectColours}}) {
        TermFrame last = blank_frame(6, 60, 0x07);
        put(last, 1, 2, " Cast Used: Light", 0x07);
        put(last, 2, 2, " Cast Used: Levitate", 0x70);
        for (int c = 22; c < 40; ++c)
            last.at(2, c) = {' ', 0x70};
        Emulator emu(6, 60);
        emu.feed(render(nullptr, last, caps));
        TermFrame next = last;
        put(next, 1, 2, " Cast Used: Light", 0x70);
        for (int c = 19; c < 40; ++c)
            next.at(1, c) = {' ', 0x70};
        put(next, 2, 2, " Cast Used: Levitate", 0x07);
        for (int c = 22; c < 40; ++c)
            next.at(2, c) = {' ', 0x07};
        const std::string out = render(&last, next, caps);
        EXPECT_TRUE(out.find("\x1b[7m") != std::string::npos ||
                    out.find("\x1b[27m") != std::string::npos)
            << out;
        EXPECT_EQ(out.find("38;"), std::string::npos) << out;
        emu.feed(out);
        EXPECT_EQ(emu.differences(next, caps), "") << out;
        // And back, the pen carried over from the frame before.
        TermFrame back = last;
        const std::string again = render(&next, back, caps);
        emu.feed(again);
        EXPECT_EQ(emu.differences(back, caps), "") << again;
    }
}


// Every line and corner of code page 437 (0xB3 to 0xDA) comes out of the line-drawing
// set, a double line as the single one; the rest of the glyphs as their closest ASCII.
TEST(RenderSevenBit, LinesFromTheLineDrawingSetAndTheRestInAscii) {
    TermFrame f = blank_frame(8, 80);
    std::string lines;
    for (int code = 0xB3; code <= 0xDA; ++code)
        lines += char(code);
    put(f, 0, 0, lines);
    // A window's frame and title, and what the editor's form shows besides.
    put(f, 2, 0, "\xC9\xCD Zarquel \xCD\xBB");
    put(f, 3, 0, "\xBA \x82\x19\x18\x1A\x1B \xBA");
    put(f, 4, 0, "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC");
    put(f, 5, 0, "\xDA\xC4\xC4\xBF\xDC");
    put(f, 6, 0, "\xC0\xC4\xC4\xD9\xDB \xB0\xB1\xB2 \xFB \x8E\x99\x9A\xA4");
    put(f, 7, 1, "\xDF\xDF\xDF\xDF");
    const std::string out = render(nullptr, f, kSevenBit);
    EXPECT_TRUE(seven_bit(out)) << out;
    Emulator emu(8, 80, false);
    emu.feed(out);
    EXPECT_EQ(emu.row_text(0, 0, 40), //   │┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌
              "│┤┤┤┐┐┤│┐┘┘┘┐└┴┬├─┼├├└┌┴┬├─┼┴┴┬┬└└┌┌┼┼┘┌");
    EXPECT_EQ(emu.row_text(2, 0, 13), "┌─ Zarquel ─┐");
    EXPECT_EQ(emu.row_text(3, 0, 12), "│ ev^>< │   ");
    EXPECT_EQ(emu.row_text(4, 0, 12), "└──────────┘");
    EXPECT_EQ(emu.row_text(5, 0, 5), "┌──┐_");
    EXPECT_EQ(emu.row_text(6, 0, 19), "└──┘# .:# v AOUn   ");
    EXPECT_EQ(emu.row_text(7, 0, 5), " \"\"\"\"");
    EXPECT_EQ(emu.differences(f, kSevenBit), "");
}

// The set is chosen in G0 only where a line is written, and left before any other glyph,
// the blank included (mlterm draws a blank written in it as a box), and at the end of
// every frame, so that whatever writes next writes ASCII. A frame without lines names no
// set at all.
TEST(RenderSevenBit, TheLineDrawingSetOnlyWhereLinesAreAndNeverLeftOn) {
    TermFrame first = blank_frame(10, 40);
    render(nullptr, first, kSevenBit);

    TermFrame border = first;
    put(border, 3, 0, "\xBA \xB3  \xBA\xC4\xC4");
    std::string out = render(&first, border, kSevenBit);
    EXPECT_EQ(count(out, "\x1b(0"), 3u) << out;
    EXPECT_EQ(count(out, "\x1b(B"), 3u) << out;
    EXPECT_FALSE(non_line_in_line_drawing(out)) << out;
    EXPECT_EQ(out.rfind("\x1b(B"), out.rfind("\x1b(")) << "the frame ends in ASCII: " << out;
    Emulator shown(10, 40, false);
    shown.feed(render(nullptr, border, kSevenBit));
    EXPECT_EQ(shown.row_text(3, 0, 8), "│ │  │──"); // the set has single lines only

    TermFrame text = border;
    put(text, 5, 2, "Record   1 of  36");
    out = render(&border, text, kSevenBit);
    EXPECT_EQ(out.find("\x1b("), std::string::npos) << out;

    // The terminal's content not known: nor is its G0, which is set to ASCII first.
    TermFrame again = text;
    out = render(nullptr, again, kSevenBit);
    EXPECT_EQ(out.find("\x1b(B"), out.find("\x1b(")) << out;
    EXPECT_EQ(out.rfind("\x1b(B"), out.rfind("\x1b(")) << out;
    Emulator emu(10, 40, false);
    emu.feed("\x1b(0" + out);
    EXPECT_EQ(emu.differences(again, kSevenBit), "");
}

} // namespace

#endif // ZARQUEL_HAVE_VTERM

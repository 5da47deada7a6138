#include "platform/terminal/term_render.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/machine/cp437.h"

namespace platform {
namespace {

// PC colour numbers to the terminal's: the PC counts blue, green, cyan, red, magenta,
// brown; ANSI red, green, yellow, blue, magenta, cyan.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint8_t kBlink = 0x80;

// A frame that changes this many rows or more, in more than this many bytes, goes inside
// synchronized-output brackets, so that the terminal shows it whole. A shorter frame
// (a selection bar moving, a list scrolling by a row) goes out in one write() that the
// terminal takes in with one read and shows whole anyway, and the brackets would be a
// fifth of its bytes; a change of one row is seen whole in any case.
constexpr int kBracketRows = 3;
constexpr std::size_t kBracketBytes = 1024;
// A frame that changes this many rows or more is also written colour by colour
// (ColourOrder), the shorter of the two kept.
constexpr int kColourOrderRows = 3;

template <class Out> void append_number(Out& out, int n) {
    char digits[12];
    int len = 0;
    do {
        digits[len++] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0)
        out += digits[--len];
}

// CSI n final, with n left out where it is 1 (the default of the cursor moves).
template <class Out> void append_csi(Out& out, int n, char final) {
    out += "\x1b[";
    if (n != 1) append_number(out, n);
    out += final;
}

bool blank(uint8_t character) {
    return character == ' ' || character == 0; // code 0 is drawn as a blank
}

// Two cells that look the same: equal, or blanks of one attribute.
bool same(const TermCell& a, const TermCell& b) {
    return a == b || (a.attribute == b.attribute && blank(a.character) && blank(b.character));
}

// A blank that an erase can make: the erase fills the pen's background but no blink, and
// the Linux console shows blink as a bright background.
bool erasable(const TermCell& cell, const TermCaps& caps) {
    return caps.erase && blank(cell.character) && !(cell.attribute & kBlink);
}

// The parameters of the SGR sequences the pen writes, in a buffer of their own: a pen's
// change is at most the reverse video, the intensity, the blink and two colours of 16
// bytes each, well inside it.
struct PenParams {
    char text[64];
    std::size_t size = 0;
    PenParams& operator+=(char c) {
        text[size++] = c;
        return *this;
    }
    // A number and its separator: at most 11 bytes, and none once they would not fit.
    void number(int n) {
        if (size + 11 > sizeof text) return;
        if (size > 0) *this += ';';
        append_number(*this, n);
    }
};

// A colour as the terminal's colours go: the PC's own red, green and blue (38;2;r;g;b),
// the nearest of the 256 (38;5;n), or one of the terminal's sixteen. `base` is 30 for
// the foreground, 40 for the background.
void colour_params(int colour, int base, bool eight, const TermCaps& caps, PenParams& p) {
    // Black and white are entries of the 256 (the cube's corners, which no theme moves):
    // shorter so than as red, green and blue.
    if (caps.colours >= 256 && (colour == 0 || colour == 15)) {
        p.number(base + 8);
        p.number(5);
        p.number(colour == 0 ? 16 : 231);
    } else if (caps.colours >= kDirectColours) {
        const PcRgb rgb = pc_rgb(colour);
        p.number(base + 8);
        p.number(2);
        p.number(rgb.red);
        p.number(rgb.green);
        p.number(rgb.blue);
    } else if (caps.colours >= 256) {
        p.number(base + 8);
        p.number(5);
        p.number(nearest_256(colour));
    } else {
        p.number((eight || colour < 8 ? base : base + 60) + kAnsi[colour & 7]);
    }
}

// What the terminal's pen draws: the attribute it shows (-1: not known), and whether it
// draws in reverse video (SGR 7), its foreground colour then set as the background's.
struct Pen {
    int attribute = -1;
    bool reversed = false;
};

// The SGR parameters that change the pen from `from` to `to`, drawing reversed or not
// as `reversed` says, only those that differ.
void pen_params_as(const Pen& from, uint8_t to, bool reversed, const TermCaps& caps,
                   PenParams& p) {
    struct Parts {
        int fg, bg; // the colours the terminal is set to, its fore and back
        bool blink, bold;
    };
    const bool eight = caps.colours < 16;
    const auto parts = [eight](int a, bool swap) {
        const int fore = a & 0x0F, back = (a >> 4) & 0x07;
        return Parts{swap ? back : fore, swap ? fore : back, (a & kBlink) != 0,
                     eight && (a & 0x08) != 0};
    };
    const Parts want = parts(to, reversed);
    const Parts have =
        from.attribute < 0 ? Parts{-1, -1, false, false} : parts(from.attribute, from.reversed);
    if (from.attribute < 0) p.number(0);
    if (from.attribute >= 0 && reversed != from.reversed) p.number(reversed ? 7 : 27);
    if (want.bold != have.bold) p.number(want.bold ? 1 : 22);
    if (want.blink != have.blink) p.number(want.blink ? 5 : 25);
    // Bold resets with 22 may also reset colours on some terminals: set the foreground
    // again whenever the intensity changed.
    if (want.fg != have.fg || want.bold != have.bold) {
        colour_params(eight ? want.fg & 7 : want.fg, 30, eight, caps, p);
    }
    if (want.bg != have.bg) colour_params(want.bg, 40, eight, caps, p);
}

// The shortest change of the pen from `from` to `to`: its colours set as they are, or,
// where the colours are long (256 of them or more), reverse video turned on or off and
// what is left set. A selection bar (light grey on black, black on light grey) then
// costs an SGR 7 or 27. `may_reverse` false: the pen must end drawing plainly (an erase
// fills with the background colour set, not with the one shown). Returns whether the
// pen then draws reversed.
bool pen_params(const Pen& from, uint8_t to, const TermCaps& caps, PenParams& p,
                bool may_reverse = true) {
    const bool keep = from.attribute >= 0 && from.reversed;
    if (from.attribute == to && (may_reverse || !keep)) return keep;
    const bool reversed = keep && may_reverse; // as the pen draws now, where it may
    pen_params_as(from, to, reversed, caps, p);
    // The other way weighed only where it may be taken and colours are long.
    if (!may_reverse || caps.colours < 256 || from.attribute < 0) return reversed;
    PenParams q;
    pen_params_as(from, to, !reversed, caps, q);
    if (q.size >= p.size) return reversed;
    p = q;
    return !reversed;
}

// Returns the pen after it.
Pen append_pen(std::string& out, const Pen& from, uint8_t to, const TermCaps& caps,
               bool may_reverse = true) {
    PenParams p;
    const bool reversed = pen_params(from, to, caps, p, may_reverse);
    if (p.size > 0) {
        out += "\x1b[";
        out.append(p.text, p.size);
        out += 'm';
    }
    return {to, reversed};
}

// The bytes append_pen would write, from a pen that draws plainly.
std::size_t pen_cost(int from, uint8_t to, const TermCaps& caps) {
    if (from == to) return 0;
    PenParams p;
    pen_params(Pen{from, false}, to, caps, p);
    return p.size == 0 ? 0 : 3 + p.size; // CSI and the final
}

// Cursor moves. Each is chosen by its size, worked out without building it (the
// renderer also weighs a jump against writing cells again, many times a row), and only
// the one chosen is built. On a tie the first candidate named wins.
int digit_count(int n) {
    int count = 1;
    for (; n >= 10; n /= 10)
        ++count;
    return count;
}
std::size_t csi_size(int n) {
    return 3 + (n != 1 ? std::size_t(digit_count(n)) : 0);
}

// Within a row, from column `from` (-1: not known) to `to`: a carriage return for the
// first column, else CHA, CR and CUF, CUF, BS or CUB.
enum class Horizontal { None, Return, Absolute, ReturnForward, Forward, Backspace, Back };
struct HorizontalMove {
    Horizontal kind;
    std::size_t size;
};
HorizontalMove horizontal_plan(int from, int to, const TermCaps& caps) {
    if (from == to) return {Horizontal::None, 0};
    if (to == 0 && caps.raw_output) return {Horizontal::Return, 1};
    HorizontalMove best{Horizontal::Absolute, csi_size(to + 1)};
    const auto take = [&best](Horizontal kind, std::size_t size) {
        if (size < best.size) best = {kind, size};
    };
    if (caps.raw_output) take(Horizontal::ReturnForward, 1 + csi_size(to));
    if (from >= 0) {
        if (to > from)
            take(Horizontal::Forward, csi_size(to - from));
        else if (from - to == 1)
            take(Horizontal::Backspace, 1);
        else
            take(Horizontal::Back, csi_size(from - to));
    }
    return best;
}
void append_horizontal(std::string& out, int from, int to, const HorizontalMove& move) {
    switch (move.kind) {
    case Horizontal::None: break;
    case Horizontal::Return: out += '\r'; break;
    case Horizontal::Absolute: append_csi(out, to + 1, 'G'); break;
    case Horizontal::ReturnForward:
        out += '\r';
        append_csi(out, to, 'C');
        break;
    case Horizontal::Forward: append_csi(out, to - from, 'C'); break;
    case Horizontal::Backspace: out += '\b'; break;
    case Horizontal::Back: append_csi(out, from - to, 'D'); break;
    }
}

// Within a column, from row `from` (known) to `to`: VPA, else CUD (or line feeds, which
// only go down to `to`, never past the last row, so none of them scrolls) or CUU.
enum class Vertical { None, Absolute, Down, LineFeeds, Up };
struct VerticalMove {
    Vertical kind;
    std::size_t size;
};
VerticalMove vertical_plan(int from, int to, const TermCaps& caps) {
    if (from == to) return {Vertical::None, 0};
    VerticalMove other{Vertical::Up, csi_size(from - to)};
    if (to > from) {
        other = {Vertical::Down, csi_size(to - from)};
        if (caps.raw_output && std::size_t(to - from) < other.size) {
            other = {Vertical::LineFeeds, std::size_t(to - from)};
        }
    }
    const std::size_t absolute = csi_size(to + 1);
    return other.size < absolute ? other : VerticalMove{Vertical::Absolute, absolute};
}
void append_vertical(std::string& out, int from, int to, const VerticalMove& move) {
    switch (move.kind) {
    case Vertical::None: break;
    case Vertical::Absolute: append_csi(out, to + 1, 'd'); break;
    case Vertical::Down: append_csi(out, to - from, 'B'); break;
    case Vertical::LineFeeds: out.append(std::size_t(to - from), '\n'); break;
    case Vertical::Up: append_csi(out, from - to, 'A'); break;
    }
}

// CUP, the row's and column's numbers counted from 1, the column left out when it is 1.
std::size_t cup_size(int row, int column) {
    return 3 + std::size_t(digit_count(row + 1)) +
           (column > 0 ? 1 + std::size_t(digit_count(column + 1)) : 0);
}

// The shortest way we know from where the cursor stands to (row, column): CUP, or a
// move down or up and one along the row when that is shorter.
std::size_t move_cost(const TermPen& at, int row, int column, const TermCaps& caps) {
    if (at.row == row && at.column == column) return 0;
    const std::size_t cup = cup_size(row, column);
    if (at.row < 0) return cup;
    return std::min(cup, vertical_plan(at.row, row, caps).size +
                             horizontal_plan(at.column, column, caps).size);
}

void append_move(std::string& out, const TermPen& at, int row, int column, const TermCaps& caps) {
    if (at.row == row && at.column == column) return;
    if (at.row >= 0) {
        const VerticalMove vertical = vertical_plan(at.row, row, caps);
        const HorizontalMove horizontal = horizontal_plan(at.column, column, caps);
        if (vertical.size + horizontal.size < cup_size(row, column)) {
            append_vertical(out, at.row, row, vertical);
            append_horizontal(out, at.column, column, horizontal);
            return;
        }
    }
    out += "\x1b[";
    append_number(out, row + 1);
    if (column > 0) {
        out += ';';
        append_number(out, column + 1);
    }
    out += 'H';
}

// The bytes of a glyph as the terminal gets it.
std::size_t glyph_size(uint8_t code, const TermCaps& caps) {
    char glyph[4];
    return caps.utf8 ? std::size_t(cp437_to_utf8(code, glyph)) : 1;
}

// How many cells after row[i], before row[end], REP writes instead of their glyphs (0:
// none): the same glyph in the same colours, where the terminal repeats that glyph and
// REP is shorter. Where it repeats ASCII alone, the run of any other glyph is not looked
// along at all.
inline int repeats(const TermCell* row, int i, int end, const TermCaps& caps) {
    if (caps.repeat == Repeat::None) return 0;
    const uint8_t code = row[i].character;
    if (caps.repeat == Repeat::Ascii &&
        (glyph_size(code, caps) != 1 || (!caps.utf8 && cp437_to_line_drawing(code))))
        return 0;
    int j = i + 1;
    while (j < end && row[j] == row[i])
        ++j;
    const int more = j - i - 1;
    return more > 0 && csi_size(more) < std::size_t(more) * glyph_size(code, caps) ? more : 0;
}

// Writes cells and erases, keeping track of the pen and the cursor.
class Writer {
  public:
    Writer(std::string& out, const TermCaps& caps, int columns, const TermPen& pen)
        : out_(out), caps_(caps), columns_(columns), pen_(pen) {}

    void move(int row, int column) {
        append_move(out_, pen_, row, column, caps_);
        pen_.row = row;
        pen_.column = column;
    }
    void pen(uint8_t attribute, bool may_reverse = true) {
        const Pen after =
            append_pen(out_, Pen{pen_.attribute, pen_.reversed}, attribute, caps_, may_reverse);
        pen_.attribute = after.attribute;
        pen_.reversed = after.reversed;
    }
    // A blank shows its background (and its blink, a bright background on the Linux
    // console) alone: a pen that draws those draws it, whatever its foreground.
    void blank_pen(uint8_t attribute) {
        if (pen_.attribute < 0 || ((pen_.attribute ^ attribute) & 0xF0) != 0) pen(attribute);
    }
    // The cell, and `more` cells like it after it (REP, where the terminal has it).
    void cells(const TermCell& cell, int more) {
        this->cell(cell);
        if (more <= 0) return;
        append_csi(out_, more, 'b');
        if (pen_.column >= 0) pen_.column = std::min(pen_.column + more, columns_ - 1);
    }
    void cell(const TermCell& cell) {
        if (blank(cell.character)) {
            blank_pen(cell.attribute);
        } else {
            pen(cell.attribute);
        }
        if (caps_.utf8) {
            char glyph[4];
            out_.append(glyph, std::size_t(cp437_to_utf8(cell.character, glyph)));
        } else {
            seven_bit(cell.character);
        }
        // With autowrap off the cursor stays on the last column once it is written (and
        // where it is on, on the last column, until the next character, and that always
        // comes after a move here).
        if (pen_.column >= 0) pen_.column = std::min(pen_.column + 1, columns_ - 1);
    }
    // Blanks `count` cells from the cursor in `attribute` (to the row's end with EL); the
    // cursor stays.
    void erase(int count, bool to_end, uint8_t attribute) {
        // An erase fills with the background colour set: in reverse video that is the
        // foreground shown. Blanks written in that pen show the right background, where
        // they are fewer bytes than the pen's change and the erase.
        if (pen_.reversed) {
            const int n = to_end ? columns_ - pen_.column : count;
            PenParams plain;
            pen_params(Pen{pen_.attribute, true}, attribute, caps_, plain, false);
            const std::size_t erase_cost = 3 + plain.size + (to_end ? 3 : csi_size(count));
            if (pen_.column >= 0 && ((pen_.attribute ^ attribute) & 0xF0) == 0 &&
                std::size_t(n) <= erase_cost) {
                for (int i = 0; i < n; ++i)
                    cell(TermCell{' ', attribute});
                return;
            }
            pen(attribute, false);
        } else {
            blank_pen(attribute);
        }
        if (to_end)
            out_ += "\x1b[K";
        else
            append_csi(out_, count, 'X');
    }
    // Back to ASCII in G0, where every frame ends and every later write expects it.
    void ascii() { line_drawing(false); }
    const TermPen& state() const { return pen_; }
    std::string& out() { return out_; }
    const TermCaps& caps() const { return caps_; }

  private:
    // A glyph in seven bits: a line from the line-drawing set, anything else as ASCII,
    // the blank too: mlterm draws a blank written in the line-drawing set as a box.
    void seven_bit(uint8_t code) {
        if (const char line = cp437_to_line_drawing(code)) {
            line_drawing(true);
            out_ += line;
            return;
        }
        line_drawing(false);
        out_ += cp437_to_ascii(code);
    }
    void line_drawing(bool on) {
        if (on == line_drawing_) return;
        out_ += on ? "\x1b(0" : "\x1b(B";
        line_drawing_ = on;
    }

    std::string& out_;
    const TermCaps& caps_;
    int columns_;
    TermPen pen_;
    bool line_drawing_ = false; // G0 holds the line-drawing set
};

// One row's change: the cells of the row before and now.
class RowDiff {
  public:
    // `first` and `last`: the first and the last cell that look different now.
    RowDiff(Writer& w, const TermCell* old, const TermCell* now, int row, int columns, int first,
            int last)
        : w_(w), old_(old), now_(now), row_(row), columns_(columns), first_(first), last_(last) {}

    // Writes what changed.
    void render() {
        write_last_first();
        find_blank_tail();
        for (int c = first_; c <= last_;) {
            if (unchanged(c)) {
                ++c;
                continue;
            }
            // The rest of the row is one blank run: one erase to the end does it all,
            // when that is shorter than writing what changed in it.
            if (c >= tail_ && last_ - c + 1 > 3) {
                w_.move(row_, c);
                w_.erase(0, true, now_[c].attribute);
                return;
            }
            const int end = span_end(c);
            write_span(c, end);
            c = end;
        }
    }

  private:
    bool unchanged(int c) const { return old_ && same(old_[c], now_[c]); }

    // The cursor waits on the last column (a row above ended there) and the row changed
    // at both its ends, in one colour, with nothing changed just before the last cell: a
    // frame's borders, mostly. The last cell is written first, from where the cursor
    // is, and a carriage return takes the cursor to the first: that spares the jump
    // along the row to the last cell.
    void write_last_first() {
        const int end = columns_ - 1;
        const TermPen& at = w_.state();
        if (!w_.caps().raw_output || first_ != 0 || last_ != end || end < 2 || at.row < 0 ||
            at.column != end || !unchanged(end - 1) || now_[end].attribute != now_[0].attribute) {
            return;
        }
        w_.move(row_, end);
        w_.cell(now_[end]);
        w_.move(row_, 0);
        last_ = end - 1;
        while (last_ > first_ && unchanged(last_))
            --last_;
    }

    // The row is blank from tail_ to its end, in one attribute that an erase can make.
    // Only columns from the first change on are asked about: the search stops there.
    void find_blank_tail() {
        tail_ = columns_;
        const TermCell& end = now_[columns_ - 1];
        if (!erasable(end, w_.caps())) return;
        while (tail_ > first_ && blank(now_[tail_ - 1].character) &&
               now_[tail_ - 1].attribute == end.attribute) {
            --tail_;
        }
    }

    // Where a run of changes that starts at `c` ends: stretches of unchanged cells inside
    // it are written again where that is shorter than jumping over them.
    int span_end(int c) const {
        int end = c + 1;
        for (;;) {
            while (end <= last_ && !unchanged(end))
                ++end;
            int next = end;
            while (next <= last_ && unchanged(next))
                ++next;
            if (next > last_ || next >= tail_) return end;
            if (rewrite_cost(end, next) > jump_cost(end, next)) return end;
            end = next;
        }
    }

    // Bytes to write cells [from, to) again, pen changes included, after cell from - 1.
    long rewrite_cost(int from, int to) const {
        long cost = 0;
        int pen = now_[from - 1].attribute;
        for (int i = from; i <= to; ++i) {
            cost += long(pen_cost(pen, now_[i].attribute, w_.caps()));
            pen = now_[i].attribute;
            if (i < to) cost += long(glyph_size(now_[i].character, w_.caps()));
        }
        return cost - long(pen_cost(now_[from - 1].attribute, now_[to].attribute, w_.caps()));
    }
    long jump_cost(int from, int to) const {
        return long(move_cost(TermPen{-1, row_, from}, row_, to, w_.caps()));
    }

    // Writes cells [c, end); blank runs inside go out as an erase where that is shorter.
    void write_span(int c, int end) {
        w_.move(row_, c);
        for (int i = c; i < end;) {
            const int j = blank_run_end(i, end);
            if (j > i) {
                const int n = j - i;
                const long after = j < end ? jump_cost(i, j) : 0;
                if (long(csi_size(n)) + after < n) {
                    w_.erase(n, false, now_[i].attribute);
                    if (j < end) w_.move(row_, j);
                    i = j;
                    continue;
                }
            }
            const int more = repeats(now_, i, end, w_.caps());
            w_.cells(now_[i], more);
            i += 1 + more;
        }
    }

    // The end of the run of erasable blanks of one attribute that starts at `i` (i when
    // there is none).
    int blank_run_end(int i, int end) const {
        if (!erasable(now_[i], w_.caps())) return i;
        int j = i + 1;
        while (j < end && blank(now_[j].character) && now_[j].attribute == now_[i].attribute)
            ++j;
        return j;
    }

    Writer& w_;
    const TermCell* old_;
    const TermCell* now_;
    int row_, columns_;
    int first_, last_;
    int tail_ = 0;
};

// The attribute of most blanks that an erase can make (light grey on black when none):
// what a cleared screen is filled with.
uint8_t clear_attribute(const TermFrame& f, const TermCaps& caps) {
    int count[256] = {};
    for (const TermCell& cell : f.cells) {
        if (erasable(cell, caps)) ++count[cell.attribute];
    }
    int best = 0x07;
    for (int a = 0; a < 256; ++a) {
        if (count[a] > count[best]) best = a;
    }
    return uint8_t(best);
}

// The terminal's content is not known: clear it. Returns the frame it then shows. The
// terminal's modes may not be known either (a resize, a resume): autowrap goes off again,
// since a terminal that keeps it per screen may have it on in this one.
TermFrame clear_screen(Writer& w, const TermFrame& next) {
    TermFrame cleared;
    cleared.rows = next.rows;
    cleared.columns = next.columns;
    w.out() += "\x1b[?25;7l";
    // In seven bits the character set the terminal has in G0 is not known either.
    if (!w.caps().utf8) w.out() += "\x1b(B";
    if (w.caps().erase) {
        const uint8_t attribute = clear_attribute(next, w.caps());
        w.pen(attribute);
        cleared.cells.assign(next.cells.size(), TermCell{' ', attribute});
    }
    w.out() += "\x1b[2J";
    return cleared;
}

// Four cells as one word: rows are compared a word at a time, since most of a row is
// the same as before.
uint64_t four_cells(const TermCell* cells) {
    uint64_t word;
    std::memcpy(&word, cells, sizeof word);
    return word;
}
static_assert(sizeof(uint64_t) == 4 * sizeof(TermCell));

// The first column from `c` on where the bytes of the two rows differ (`columns`: none).
int first_unequal(const TermCell* old, const TermCell* now, int c, int columns) {
    while (c + 4 <= columns && four_cells(old + c) == four_cells(now + c))
        c += 4;
    while (c < columns && old[c] == now[c])
        ++c;
    return c;
}

// The last column from `c` down to `first` where the bytes differ (first - 1: none).
int last_unequal(const TermCell* old, const TermCell* now, int c, int first) {
    while (c - 3 >= first && four_cells(old + c - 3) == four_cells(now + c - 3))
        c -= 4;
    while (c >= first && old[c] == now[c])
        --c;
    return c;
}

// The first column of a row that looks different now (-1: none).
int first_change(const TermCell* old, const TermCell* now, int columns) {
    if (!old) return 0;
    if (std::memcmp(old, now, sizeof(TermCell) * std::size_t(columns)) == 0) return -1;
    for (int c = first_unequal(old, now, 0, columns); c < columns;
         c = first_unequal(old, now, c + 1, columns)) {
        if (!same(old[c], now[c])) return c;
    }
    return -1;
}

// The last column of a row that looks different now, `first` being one.
int last_change(const TermCell* old, const TermCell* now, int columns, int first) {
    if (!old) return columns - 1;
    for (int c = last_unequal(old, now, columns - 1, first); c > first;
         c = last_unequal(old, now, c - 1, first)) {
        if (!same(old[c], now[c])) return c;
    }
    return first;
}

// A row that changed: where its changes start and end, and in which colours.
struct RowChange {
    int row, first, last;
    uint8_t first_attribute, last_attribute;
};

// About what a cursor move costs: enough to choose the order of the rows.
int guessed_move(int from_row, int from_column, int row, int column) {
    if (from_row == row) return from_column == column ? 0 : 4;
    if (from_row + 1 == row) return from_column == column ? 1 : 6;
    return 8;
}

// The order to write the changed rows in. Top to bottom, but of a few rows (a selection
// bar, a status line, a list scrolling) the next one written is the one that is cheapest
// to get to, with the pen's change counted: a bar and a status line in one colour and the
// rows in another then cost one change of the pen instead of three.
const std::vector<RowChange>& row_order(const TermFrame* before, const TermFrame& next,
                                        const uint8_t* may_differ, const TermPen& start,
                                        const TermCaps& caps) {
    constexpr std::size_t kOrderedRows = 8;
    // Kept from frame to frame, so that a frame costs no allocation for it.
    static std::vector<RowChange> rows;
    rows.clear();
    for (int r = 0; r < next.rows; ++r) {
        if (may_differ && !may_differ[r]) continue;
        const TermCell* old = before->cells.empty() ? nullptr : &before->at(r, 0);
        const TermCell* now = &next.at(r, 0);
        const int first = first_change(old, now, next.columns);
        if (first < 0) continue;
        const int last = last_change(old, now, next.columns, first);
        rows.push_back({r, first, last, now[first].attribute, now[last].attribute});
    }
    if (rows.size() > kOrderedRows) return rows;
    TermPen at = start;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::size_t best = i;
        long best_cost = -1;
        for (std::size_t j = i; j < rows.size(); ++j) {
            const RowChange& k = rows[j];
            const long cost = guessed_move(at.row, at.column, k.row, k.first) +
                              long(pen_cost(at.attribute, k.first_attribute, caps));
            if (best_cost < 0 || cost < best_cost) best = j, best_cost = cost;
        }
        // The rows passed over keep their order among themselves.
        std::rotate(rows.begin() + long(i), rows.begin() + long(best),
                    rows.begin() + long(best) + 1);
        at = {rows[i].last_attribute, rows[i].row, rows[i].last + 1};
    }
    return rows;
}

// The same changes written colour by colour instead of row by row: every run of changed
// cells in one pen, top to bottom, then the next pen's. A pen's change costs up to 40
// bytes where the colours go out as red, green and blue, a jump to the next run a few, so
// a frame of many colours in many rows (a form, a dialog over it) comes out shorter so.
// Blanks need only their background: they go with any pen that draws it.
class ColourOrder {
  public:
    ColourOrder(Writer& w, const TermFrame& before, const TermFrame& next)
        : w_(w), before_(before), next_(next), runs_(lists().runs), joined_(lists().joined),
          group_(lists().group) {
        runs_.clear();
        joined_.clear();
        group_.clear();
    }

    void render(const std::vector<RowChange>& rows) {
        collect(rows);
        std::size_t left = runs_.size();
        while (left > 0) {
            // The runs the pen draws as it is, then those of the first run's pen left.
            const int pen = w_.state().attribute;
            std::size_t done = pen >= 0 ? write_runs_of(pen) : 0;
            if (done == 0) {
                const Run& first = *std::find_if(runs_.begin(), runs_.end(),
                                                 [](const Run& r) { return !r.written; });
                done = write_runs_of(first.attribute);
            }
            left -= done;
        }
    }

  private:
    struct Run {
        int row, start, end; // cells [start, end) of the row
        uint8_t attribute;
        bool blanks, written = false;
    };
    // Kept from frame to frame, so that a frame costs no allocation for them.
    struct Lists {
        std::vector<Run> runs, joined;
        std::vector<Run*> group;
    };
    static Lists& lists() {
        static Lists kept;
        return kept;
    }

    const TermCell& now(int r, int c) const { return next_.at(r, c); }

    void collect(const std::vector<RowChange>& rows) {
        for (const RowChange& k : rows) {
            const TermCell* old = before_.cells.empty() ? nullptr : &before_.at(k.row, 0);
            for (int c = k.first; c <= k.last;) {
                if (old && same(old[c], now(k.row, c))) {
                    ++c;
                    continue;
                }
                const TermCell& cell = now(k.row, c);
                Run run{k.row, c, c + 1, cell.attribute, blank(cell.character)};
                while (run.end <= k.last && !(old && same(old[run.end], now(k.row, run.end))) &&
                       fits(run, now(k.row, run.end)))
                    ++run.end;
                runs_.push_back(run);
                c = run.end;
            }
        }
        std::sort(runs_.begin(), runs_.end(), [](const Run& a, const Run& b) {
            return a.row != b.row ? a.row < b.row : a.start < b.start;
        });
        join_short_blanks();
    }

    // A few blanks between glyphs of a pen that draws their background go with those
    // glyphs (the blanks between a status line's fields): written as blanks, they cost
    // less than a jump over them and a pass of their own.
    void join_short_blanks() {
        constexpr int kShortBlanks = 4;
        std::vector<Run>& joined = joined_;
        for (std::size_t i = 0; i < runs_.size(); ++i) {
            Run run = runs_[i];
            const auto touches = [](const Run& a, const Run& b) {
                return a.row == b.row && a.end == b.start;
            };
            const auto draws = [](const Run& glyphs, const Run& blanks) {
                return !glyphs.blanks && ((glyphs.attribute ^ blanks.attribute) & 0xF0) == 0;
            };
            if (run.blanks && run.end - run.start <= kShortBlanks) {
                if (!joined.empty() && touches(joined.back(), run) && draws(joined.back(), run)) {
                    joined.back().end = run.end;
                    continue;
                }
                if (i + 1 < runs_.size() && touches(run, runs_[i + 1]) && draws(runs_[i + 1], run)) {
                    Run next = runs_[++i];
                    next.start = run.start;
                    run = next;
                }
            } else if (!run.blanks && !joined.empty() && touches(joined.back(), run) &&
                       !joined.back().blanks && joined.back().attribute == run.attribute) {
                joined.back().end = run.end; // glyphs again after the blanks joined
                continue;
            }
            joined.push_back(run);
        }
        runs_.swap(joined);
    }

    // A cell joins a run of glyphs of its own colours, or of blanks of its background.
    static bool fits(const Run& run, const TermCell& cell) {
        if (blank(cell.character) != run.blanks) return false;
        return run.blanks ? ((cell.attribute ^ run.attribute) & 0xF0) == 0
                          : cell.attribute == run.attribute;
    }

    // Writes every run left that `pen` draws, each next the one the cursor gets to
    // cheapest (the frame's sides then go down one row at a time, left and right by
    // turns); returns how many.
    std::size_t write_runs_of(int pen) {
        group_.clear();
        for (Run& run : runs_) {
            const bool drawn = run.blanks ? ((run.attribute ^ pen) & 0xF0) == 0
                                          : run.attribute == pen;
            if (!run.written && drawn) group_.push_back(&run);
        }
        for (std::size_t left = group_.size(); left > 0; --left) {
            std::size_t best = 0;
            std::size_t best_cost = 0;
            for (std::size_t i = 0; i < group_.size(); ++i) {
                if (group_[i]->written) continue;
                const std::size_t cost =
                    move_cost(w_.state(), group_[i]->row, group_[i]->start, w_.caps());
                if (group_[best]->written || cost < best_cost) best = i, best_cost = cost;
                if (cost == 0) break;
            }
            write(*group_[best], uint8_t(pen));
            group_[best]->written = true;
        }
        return group_.size();
    }

    void write(const Run& run, uint8_t pen) {
        w_.move(run.row, run.start);
        const int n = run.end - run.start;
        bool erasable_run = run.blanks;
        for (int c = run.start; erasable_run && c < run.end; ++c)
            erasable_run = erasable(now(run.row, c), w_.caps());
        const bool to_end = run.end == next_.columns && n > 3;
        if (erasable_run && (to_end || csi_size(n) < std::size_t(n))) {
            w_.erase(n, to_end, pen);
            return;
        }
        if (run.blanks) w_.pen(pen); // a blank run may have come with a pen of its fore
        const TermCell* row = &now(run.row, 0);
        for (int c = run.start; c < run.end;) {
            const int more = repeats(row, c, run.end, w_.caps());
            w_.cells(row[c], more);
            c += 1 + more;
        }
    }

    Writer& w_;
    const TermFrame& before_;
    const TermFrame& next_;
    std::vector<Run>& runs_;
    std::vector<Run>& joined_;
    std::vector<Run*>& group_;
};

} // namespace

PcRgb pc_rgb(int colour) {
    // The PC's text colours: two thirds of full for the dim ones, a third added for the
    // bright, and brown's green halved.
    static constexpr PcRgb kColours[16] = {
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
        {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
        {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
        {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
    };
    return kColours[colour & 0x0F];
}

namespace {

// The colour of entry `index` of the 256-colour palette as xterm defines it (the first
// sixteen: the PC's).
PcRgb palette_256_rgb(int index) {
    if (index < 16) return pc_rgb(index); // the terminal's own; about the PC's on xterm
    if (index >= 232) {
        const uint8_t grey = uint8_t(8 + 10 * (index - 232));
        return {grey, grey, grey};
    }
    static constexpr uint8_t kLevels[6] = {0, 95, 135, 175, 215, 255};
    const int i = index - 16;
    return {kLevels[i / 36], kLevels[i / 6 % 6], kLevels[i % 6]};
}

} // namespace

int nearest_256(int colour) {
    // Of the cube and the grey ramp (16 to 255) only: the first sixteen are the
    // terminal's theme, the very colours that are not to be trusted.
    static const auto table = [] {
        std::array<uint8_t, 16> nearest{};
        for (int c = 0; c < 16; ++c) {
            const PcRgb want = pc_rgb(c);
            long best = -1;
            for (int i = 16; i < 256; ++i) {
                const PcRgb have = palette_256_rgb(i);
                const long dr = long(have.red) - want.red, dg = long(have.green) - want.green,
                           db = long(have.blue) - want.blue;
                const long d = dr * dr + dg * dg + db * db;
                if (best < 0 || d < best) {
                    best = d;
                    nearest[std::size_t(c)] = uint8_t(i);
                }
            }
        }
        return nearest;
    }();
    return table[std::size_t(colour & 0x0F)];
}

std::string sgr_for_attribute(uint8_t attribute, const TermCaps& caps) {
    std::string out;
    append_pen(out, Pen{}, attribute, caps);
    return out;
}

void render_frame(const TermFrame* last, TermFrame& next, const TermCaps& caps, std::string& out,
                  const uint8_t* may_differ) {
    const bool full = !last || last->rows != next.rows || last->columns != next.columns ||
                      last->cells.size() != next.cells.size();
    const std::size_t start = out.size();
    Writer w(out, caps, next.columns, full ? TermPen{} : last->pen);
    TermFrame cleared;
    if (full) cleared = clear_screen(w, next);
    const TermFrame* before = full ? &cleared : last;
    bool cursor_shown = !full && last->cursor_visible;

    const std::vector<RowChange>& rows =
        row_order(before, next, full ? nullptr : may_differ, w.state(), caps);
    // The cursor goes before the first cell written.
    if (!rows.empty() && cursor_shown) out += "\x1b[?25l";
    if (!rows.empty()) cursor_shown = false;
    const std::size_t cells_start = out.size();
    const TermPen cells_pen = w.state();
    for (const RowChange& k : rows) {
        const TermCell* old = before->cells.empty() ? nullptr : &before->at(k.row, 0);
        RowDiff(w, old, &next.at(k.row, 0), k.row, next.columns, k.first, k.last).render();
    }
    w.ascii();
    // A frame of several rows is also written colour by colour, and the shorter kept.
    static std::string by_colour; // kept from frame to frame: no allocation a frame
    by_colour.clear();
    Writer colour_writer(by_colour, caps, next.columns, cells_pen);
    bool colour_chosen = false;
    if (rows.size() >= std::size_t(kColourOrderRows)) {
        ColourOrder(colour_writer, *before, next).render(rows);
        colour_writer.ascii();
        colour_chosen = by_colour.size() < out.size() - cells_start;
    }
    Writer& ending = colour_chosen ? colour_writer : w;
    if (next.cursor_visible) {
        ending.move(next.cursor_row, next.cursor_column);
        if (!cursor_shown) ending.out() += "\x1b[?25h";
    } else if (cursor_shown) {
        ending.out() += "\x1b[?25l";
    }
    if (colour_chosen) {
        out.resize(cells_start);
        out += by_colour;
    }
    next.pen = ending.state();
    if (rows.size() >= std::size_t(kBracketRows) && out.size() - start > kBracketBytes) {
        out.insert(start, "\x1b[?2026h");
        out += "\x1b[?2026l";
    }
}

} // namespace platform

#include "platform/term_render.h"

#include <cstdio>
#include <cstring>

#include "platform/cp437.h"

namespace platform {
namespace {

// PC colour numbers to the terminal's: the PC counts blue, green, cyan, red, magenta,
// brown; ANSI red, green, yellow, blue, magenta, cyan.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Pen {
    int fg = -1, bg = -1;
    bool blink = false, bold = false;
    bool known = false;
};

void append_number(std::string& out, int n) {
    char digits[12];
    const int len = std::snprintf(digits, sizeof digits, "%d", n);
    out.append(digits, std::size_t(len));
}

void move_to(std::string& out, int row, int column) {
    out += "\x1b[";
    append_number(out, row + 1);
    if (column > 0) {
        out += ';';
        append_number(out, column + 1);
    }
    out += 'H';
}

// Changes the pen to draw `attribute`, writing only the parameters that differ.
void set_pen(std::string& out, Pen& pen, uint8_t attribute, const TermColours& colours) {
    const int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
    const bool blink = attribute & 0x80;
    const bool eight = colours.colours < 16;
    const bool bold = eight && fg >= 8;
    if (pen.known && pen.fg == fg && pen.bg == bg && pen.blink == blink) return;

    std::string params;
    const auto add = [&](int p) {
        if (!params.empty()) params += ';';
        append_number(params, p);
    };
    if (!pen.known) {
        add(0);
        pen = Pen{};
        pen.known = true;
    }
    if (bold != pen.bold) add(bold ? 1 : 22);
    if (blink != pen.blink) add(blink ? 5 : 25);
    // Bold resets with 22 may also reset colours on some terminals: set the foreground
    // again whenever the intensity changed.
    if (fg != pen.fg || bold != pen.bold) {
        if (eight || fg < 8)
            add(30 + kAnsi[fg & 7]);
        else
            add(90 + kAnsi[fg & 7]);
    }
    if (bg != pen.bg) add(40 + kAnsi[bg]);
    out += "\x1b[";
    out += params;
    out += 'm';
    pen.fg = fg;
    pen.bg = bg;
    pen.blink = blink;
    pen.bold = bold;
}

} // namespace

std::string sgr_for_attribute(uint8_t attribute, const TermColours& colours) {
    std::string out;
    Pen pen;
    set_pen(out, pen, attribute, colours);
    return out;
}

void render_frame(const TermFrame* last, const TermFrame& next, const TermColours& colours,
                  std::string& out) {
    const bool full = !last || last->rows != next.rows || last->columns != next.columns;
    Pen pen;
    int at_row = -1, at_column = -1; // where the terminal's cursor stands; -1 unknown
    bool wrote = false;

    const auto changed = [&](int r, int c) { return full || !(last->at(r, c) == next.at(r, c)); };

    for (int r = 0; r < next.rows; ++r) {
        if (!full && std::memcmp(&last->at(r, 0), &next.at(r, 0),
                                 sizeof(TermCell) * std::size_t(next.columns)) == 0) {
            continue;
        }
        int c = 0;
        while (c < next.columns) {
            if (!changed(r, c)) {
                ++c;
                continue;
            }
            // A run of changed cells; short stretches of unchanged ones inside it are
            // cheaper to write again than to jump over.
            int end = c + 1;
            for (int gap = 0; end < next.columns;) {
                if (changed(r, end)) {
                    gap = 0;
                } else if (++gap > 4) {
                    end -= gap - 1;
                    break;
                }
                ++end;
            }
            while (end > c + 1 && !changed(r, end - 1))
                --end;

            if (!wrote) {
                out += "\x1b[?2026h";
                if (!last || last->cursor_visible) out += "\x1b[?25l";
                wrote = true;
            }
            if (at_row != r || at_column != c) move_to(out, r, c);
            char glyph[4];
            for (int i = c; i < end; ++i) {
                const TermCell& cell = next.at(r, i);
                set_pen(out, pen, cell.attribute, colours);
                out.append(glyph, std::size_t(cp437_to_utf8(cell.character, glyph)));
            }
            at_row = r;
            // With autowrap off the cursor stays on the last column once it is written.
            at_column = end >= next.columns ? -1 : end;
            c = end;
        }
    }

    const bool cursor_changed =
        full || last->cursor_visible != next.cursor_visible ||
        (next.cursor_visible &&
         (last->cursor_row != next.cursor_row || last->cursor_column != next.cursor_column));
    if (!wrote && !cursor_changed) return;
    if (!wrote) out += "\x1b[?2026h";
    if (next.cursor_visible) {
        move_to(out, next.cursor_row, next.cursor_column);
        out += "\x1b[?25h";
    } else if (!wrote && last->cursor_visible) {
        out += "\x1b[?25l"; // when cells were written it was hidden before them
    }
    out += "\x1b[?2026l";
}

} // namespace platform

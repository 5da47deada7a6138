// The text box's logic (TEXTBOX_TYPE): the lines, the cursor rule, typing with word wrap,
// new lines, deleting and joining lines, the whole text out and in, the keys and the mouse.
#include "toolkit/widgets/textbox.h"

#include <algorithm>
#include <cstring>

#include "foundation/genutil.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "toolkit/widgets/textbox_line.h"

namespace {
bool is_break(char ch) {
    return ispunctuation(static_cast<unsigned char>(ch));
}

// The last break character of text[from..to], or -1.
int last_break(const char* text, int from, int to) {
    for (int i = to; i >= from; --i) {
        if (is_break(text[i])) return i;
    }
    return -1;
}
} // namespace

// ---- TEXTBOX_TYPE: lines ------------------------------------------------------------------

TEXTBOX_TYPE::TEXTBOX_TYPE() {
    kind = GUI_TEXTBOX;
    insert_line(-1, "", 0);
    cur_text = line_at(0);
}

TEXTBOX_TYPE::~TEXTBOX_TYPE() {
    destroy();
}

int16_t TEXTBOX_TYPE::maxw() const {
    // A box too narrow for even one character still takes one, so that loading and
    // wrapping always make progress.
    return int16_t(std::clamp(int(width) - 1, 1, kLineChars));
}

DBLENTRY* TEXTBOX_TYPE::entry_at(int index) const {
    if (index < 0) return nullptr;
    DBLENTRY* entry = text_lines.head;
    while (entry && index-- > 0)
        entry = entry->next;
    return entry;
}

char* TEXTBOX_TYPE::line_at(int index) const {
    DBLENTRY* entry = entry_at(index);
    return entry ? static_cast<char*>(entry->body) : nullptr;
}

char* TEXTBOX_TYPE::insert_line(int index, const char* text, int length) {
    char buffer[kLineBytes] = {};
    if (text && length > 0) std::memcpy(buffer, text, std::size_t(std::min(length, kLineChars)));
    // Loading appends line after line; it need not walk the list for each.
    DBLENTRY* after = index + 1 >= line_count() ? nullptr : entry_at(index + 1);
    if (!after) return static_cast<char*>(text_lines.add_tail(buffer, kLineBytes));
    text_lines.current = after;
    text_lines.add_current(buffer, kLineBytes);
    return static_cast<char*>(text_lines.hold->body);
}

void TEXTBOX_TYPE::delete_line_at(int index) {
    DBLENTRY* entry = entry_at(index);
    if (!entry) return;
    text_lines.current = entry;
    text_lines.delete_entry();
}

void TEXTBOX_TYPE::refresh_cursor() {
    if (line_count() == 0) insert_line(-1, "", 0);
    if (cur_line >= line_count()) cur_line = int16_t(line_count() - 1);
    if (cur_line < 0) cur_line = 0;
    cur_text = line_at(cur_line);
    cur_col = int16_t(std::clamp(int(cur_col), 0, length_of(cur_text)));
}

void TEXTBOX_TYPE::destroy() {
    text_lines.delete_list();
    insert_line(-1, "", 0);
    cur_text = line_at(0);
    top = cur_line = cur_col = 0;
}

char* TEXTBOX_TYPE::get_head() {
    return static_cast<char*>(text_lines.goto_head());
}

char* TEXTBOX_TYPE::get_tail() {
    return static_cast<char*>(text_lines.goto_tail());
}

char* TEXTBOX_TYPE::next() {
    return static_cast<char*>(text_lines.next());
}

char* TEXTBOX_TYPE::prev() {
    return static_cast<char*>(text_lines.prev());
}

// ---- TEXTBOX_TYPE: the cursor rule ----------------------------------------------------------

// Past the end of a line (or of the box) the cursor goes to the start of the next line,
// before the start to the end of the previous one; the last and the first line hold it.
// The cursor's line is kept on screen by making it the first row when it leaves.
int16_t TEXTBOX_TYPE::move_cursor(int16_t line, int16_t col) {
    const int count = line_count();
    const int target = line < 0 ? 0 : line;
    if (target < count) {
        const int length = length_of(line_at(target));
        if (col > length || col > width - 1) {
            if (target + 1 < count) {
                cur_line = int16_t(target + 1);
                cur_col = 0;
            } else {
                cur_line = int16_t(target);
                cur_col = int16_t(length);
            }
        } else if (col < 0) {
            if (target > 0) {
                cur_line = int16_t(target - 1);
                cur_col = int16_t(length_of(line_at(target - 1)));
            } else {
                cur_line = int16_t(target);
                cur_col = 0;
            }
        } else {
            cur_line = int16_t(target);
            cur_col = col;
        }
    } else {
        cur_line = int16_t(count - 1);
        cur_col = int16_t(std::clamp(int(col), 0, length_of(line_at(cur_line))));
    }
    cur_text = line_at(cur_line);
    if (cur_line < top || cur_line - top >= height) top = cur_line;
    return 1;
}

// ---- TEXTBOX_TYPE: editing ------------------------------------------------------------------

int16_t TEXTBOX_TYPE::add_char(char c) {
    if (c == 0) return 1; // a terminator typed into a line would cut it
    refresh_cursor();
    const int length = length_of(cur_text);
    if (length < maxw()) {
        chradd(cur_text, cur_col, c);
        move_cursor(cur_line, int16_t(cur_col + 1));
        return 1;
    }
    return wrap_line(cur_text, cur_col, c);
}

// A full line with `c` typed into it at `col`. The line keeps what fits up to its last
// break character; the rest goes in front of the next line when it fits there and onto
// a new line of its own when it does not. A line without a break is cut at maxw. The
// wrap adds nothing the user did not type: the moved word takes a blank only to part it
// from the next line's text, and none when either side has one already (else the blanks
// behind a word would be pushed along and grow at every wrap). An empty next line is the
// user's gap between paragraphs and is kept. No line grows past maxw, the typed character
// stays in the text, and the cursor stands right of it wherever it went.
int16_t TEXTBOX_TYPE::wrap_line(char* line, int16_t col, char c) {
    const int m = maxw();
    const int length = length_of(line);
    char work[kLineBytes + 1] = {}; // the line with `c` in it, one longer than a line holds
    std::memcpy(work, line, std::size_t(col));
    work[col] = c;
    std::memcpy(work + col + 1, line + col, std::size_t(length - col));
    const int total = length + 1;

    const int k = last_break(work, std::max(1, total + 1 - m), std::min(total - 1, m));
    char moved[kLineBytes + 1] = {};
    int moved_length = 0;
    char* next_line = line_at(cur_line + 1);
    bool into_next = false;
    int cut;
    if (k > 0) {
        cut = k;
        moved_length = total - k;
        std::memcpy(moved, work + k, std::size_t(moved_length));
        const int next_length = length_of(next_line);
        const bool part = next_length > 0 && moved[moved_length - 1] != ' ' && next_line[0] != ' ';
        into_next = next_length > 0 && moved_length + int(part) + next_length <= m;
        if (into_next && part) moved[moved_length++] = ' ';
    } else {
        cut = std::min(m, total - 1);
        moved_length = total - cut;
        std::memcpy(moved, work + cut, std::size_t(moved_length));
    }
    if (!into_next && line_count() >= kMaxLines) return 0; // no room for another line

    if (into_next) {
        const int next_length = length_of(next_line);
        std::memmove(next_line + moved_length, next_line, std::size_t(next_length) + 1);
        std::memcpy(next_line, moved, std::size_t(moved_length));
    } else {
        insert_line(cur_line, moved, moved_length);
    }
    std::memcpy(line, work, std::size_t(cut));
    std::memset(line + cut, 0, std::size_t(kLineBytes - cut));

    if (col < cut) {
        move_cursor(cur_line, int16_t(col + 1));
    } else {
        move_cursor(int16_t(cur_line + 1), int16_t(col - cut + 1));
    }
    return 0;
}

int16_t TEXTBOX_TYPE::add_line() {
    refresh_cursor();
    if (line_count() >= kMaxLines) return 1;
    const int length = length_of(cur_text);
    insert_line(cur_line, cur_text + cur_col, length - cur_col);
    std::memset(cur_text + cur_col, 0, std::size_t(kLineBytes - cur_col));
    return 1;
}

// Moves the head of `from` onto the end of `onto`: all of it when it is shorter than the
// free space (then 1, and the caller deletes `from`), else the part up to its last break
// character among the first free + 1 characters, else as many characters as fit. So a
// line exactly as long as the free space moves up but stays, empty, for the next key.
// An empty line always goes: under a full line nothing else could remove it.
static bool join_lines(char* onto, char* from, int m) {
    const int onto_length = length_of(onto);
    const int from_length = length_of(from);
    const int free = std::max(0, m - onto_length);
    if (from_length < free || from_length == 0) {
        std::memcpy(onto + onto_length, from, std::size_t(from_length));
        onto[onto_length + from_length] = 0;
        return true;
    }
    const int k = last_break(from, 0, std::min(free, from_length - 1));
    const int n = k >= 0 ? k : free;
    std::memcpy(onto + onto_length, from, std::size_t(n));
    onto[onto_length + n] = 0;
    std::memmove(from, from + n, std::size_t(from_length - n) + 1);
    std::memset(from + from_length - n, 0,
                std::size_t(TEXTBOX_TYPE::kLineBytes - (from_length - n)));
    return false;
}

int16_t TEXTBOX_TYPE::del_char(boolean forward) {
    refresh_cursor();
    const int length = length_of(cur_text);
    if (!forward) {
        if (cur_col > 0) {
            chrdel(cur_text, int16_t(cur_col - 1));
            move_cursor(cur_line, int16_t(cur_col - 1));
        } else if (cur_line > 0) {
            char* previous = line_at(cur_line - 1);
            const int joined_at = length_of(previous);
            if (join_lines(previous, cur_text, maxw())) delete_line_at(cur_line);
            move_cursor(int16_t(cur_line - 1), int16_t(joined_at));
        }
        return 1;
    }
    if (cur_col < length) {
        chrdel(cur_text, cur_col);
    } else if (cur_line + 1 < line_count()) {
        if (join_lines(cur_text, line_at(cur_line + 1), maxw())) delete_line_at(cur_line + 1);
    }
    return 1;
}

int16_t TEXTBOX_TYPE::del_line() {
    if (!entry_at(cur_line)) return 0;
    if (line_count() == 1) {
        std::memset(line_at(0), 0, kLineBytes);
    } else {
        delete_line_at(cur_line);
    }
    refresh_cursor();
    move_cursor(cur_line, cur_col);
    return 1;
}

// ---- TEXTBOX_TYPE: whole text -------------------------------------------------------------

int32_t TEXTBOX_TYPE::get_size() {
    int32_t size = 0;
    for (DBLENTRY* entry = text_lines.head; entry; entry = entry->next)
        size += length_of(static_cast<char*>(entry->body)) + 1;
    return size;
}

char* TEXTBOX_TYPE::get_text() {
    const int32_t size = get_size();
    if (size > kMaxTextSize) return nullptr;
    char* text = create_ptr(uint16_t(size + 1), nullptr);
    char* out = text;
    for (DBLENTRY* entry = text_lines.head; entry; entry = entry->next) {
        const char* line = static_cast<char*>(entry->body);
        const int length = length_of(line);
        std::memcpy(out, line, std::size_t(length));
        out += length;
        *out++ = '\n';
    }
    *out = 0;
    return text;
}

// A newline ends a line; a span that reaches maxw characters is cut after its last break
// character (the break begins the next line) or, without one, before its last character.
// A break at the very start of the span (a long word after a wrap) would leave an empty
// line, so such a span is cut like one without a break.
int16_t TEXTBOX_TYPE::parse_text(const char* text) {
    if (!text) return 0;
    text_lines.delete_list();
    const int m = maxw();
    const int no_break_cut = m > 1 ? m - 1 : 1;
    const char* s = text;
    const char* p = text;
    bool full = false;
    while (*p && !full) {
        if (*p == '\n') {
            insert_line(line_count() - 1, s, int(p - s));
            s = ++p;
        } else if (p - s >= m) {
            const int b = last_break(s, 1, int(p - s) - 1);
            const int keep = b > 0 ? b : no_break_cut;
            insert_line(line_count() - 1, s, keep);
            s += keep;
        } else {
            ++p;
            continue;
        }
        full = line_count() >= kMaxLines;
    }
    if (full && *s) {
        write_log_entry("Text box holds at most %d lines; the rest of the text was dropped",
                        int(kMaxLines));
    } else if (p > s) {
        insert_line(line_count() - 1, s, int(p - s));
    }
    if (line_count() == 0) insert_line(-1, " ", 1);
    top = cur_line = cur_col = 0;
    cur_text = line_at(0);
    return 1;
}

// ---- TEXTBOX_TYPE: keys and mouse -----------------------------------------------------------

int16_t TEXTBOX_TYPE::process_keys() {
    if (!enabled || !visible) return 0;
    refresh_cursor();
    const int16_t ch = keyboard.key_char;
    if (keyboard.get_up_state()) {
        move_cursor(int16_t(cur_line - 1), cur_col);
    } else if (keyboard.get_down_state()) {
        move_cursor(int16_t(cur_line + 1), cur_col);
    } else if (keyboard.get_left_state()) {
        move_cursor(cur_line, int16_t(cur_col - 1));
    } else if (keyboard.get_right_state()) {
        move_cursor(cur_line, int16_t(cur_col + 1));
    } else if (keyboard.get_pgup_state()) {
        move_cursor(clamp16(cur_line - height + 1), cur_col);
    } else if (keyboard.get_pgdn_state()) {
        move_cursor(clamp16(cur_line + height - 1), cur_col);
    } else if (keyboard.get_ctrlhome_state()) {
        move_cursor(0, 0);
    } else if (keyboard.get_home_state()) {
        move_cursor(cur_line, 0);
    } else if (keyboard.get_ctrlend_state()) {
        move_cursor(line_count(), 0);
    } else if (keyboard.get_end_state()) {
        move_cursor(cur_line, int16_t(length_of(cur_text)));
    } else if (keyboard.get_enter_state()) {
        add_line();
        move_cursor(int16_t(cur_line + 1), 0);
    } else if (keyboard.get_del_state()) {
        del_char(1);
    } else if (keyboard.get_alt_key(kAltY)) {
        del_line();
        move_cursor(cur_line, 0);
    } else if (keyboard.get_bs_state()) {
        del_char(0);
    } else if (ch >= 32 && ch <= 126) {
        add_char(char(ch));
    } else {
        return 0;
    }
    draw();
    return GUI_CHANGED;
}

// The box follows the pointer itself, not the cell of the last press, so that holding
// the button and moving drags the cursor along.
int16_t TEXTBOX_TYPE::check() {
    const int px = mouse.x();
    const int py = mouse.y();
    if (px < x || px > x + width - 1 || py < y || py > y + height - 1) return 0;
    if (mouse.last_event == kMousePress) {
        move_mouse(int16_t(px), int16_t(py));
        display_cursor();
        return has_focus ? GUI_CHANGED : GUI_FOCUS;
    }
    if (mouse.button_status() & kMouseLeftDown) {
        move_mouse(int16_t(px), int16_t(py));
        display_cursor();
        return GUI_CHANGED;
    }
    return 0;
}

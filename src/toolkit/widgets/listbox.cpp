// The list box's logic (LIST_TYPE): the entries, plain and dual, added at either end or in
// order, the selection and the first shown entry, find by typing, the keys, and the mouse
// with the bar and the double click.
#include "toolkit/widgets/listbox.h"

#include <cstdlib>
#include <cstring>

#include "foundation/genutil.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/machine/clock.h"
#include "toolkit/widgets/listbox_entry.h"

namespace {

// The longest name an entry can carry: its body, with the terminator and a value, must
// fit the entry's 16-bit size.
constexpr std::size_t kMaxName = 0xFFFF - 5;

char* text_of(const void* body) {
    return const_cast<char*>(bytes_of(body));
}

// Names compare byte by byte as unsigned values, so all capitals come before small
// letters.
int compare_name(const DBLENTRY* entry, const char* name, std::size_t length) {
    const std::size_t mine = name_length(entry);
    const int order = std::memcmp(entry->body, name, mine < length ? mine : length);
    if (order != 0) return order;
    return mine < length ? -1 : mine > length ? 1 : 0;
}

} // namespace

LIST_TYPE::LIST_TYPE() {
    kind = GUI_LIST;
    x = 1;
    y = 1;
    // Far enough back that no first release counts as the second half of a double click.
    click_time = int32_t(platform::bios_ticks()) - Max_Double_Click_Time - 1;
}

const DBLENTRY* LIST_TYPE::entry_at(int index) const {
    if (index < 0) return nullptr;
    const DBLENTRY* entry = entries.head;
    while (entry && index-- > 0)
        entry = entry->next;
    return entry;
}

int16_t LIST_TYPE::inserted() {
    const int16_t last = int16_t(count() - 1);
    if (selected < 0) {
        selected = 0;
        top = 0;
        if (bar) bar->value = 0;
    }
    if (bar) bar->max = last;
    return last;
}

void LIST_TYPE::insert_sorted(const char* name, const void* body, unsigned size) {
    const std::size_t length = strnlen(name, kMaxName);
    entries.goto_head();
    // Walking off the end leaves no current entry, and the insertion then appends.
    while (entries.current && compare_name(entries.current, name, length) < 0)
        entries.next();
    entries.add_current(body, size);
}

namespace {
// An entry's body, made for `place` and freed after it: the name and its terminator, and
// for a dual entry (`value` given) the value, least significant byte first.
template <typename Place> void with_body(const char* name, const int32_t* value, Place place) {
    const std::size_t length = strnlen(name, kMaxName);
    const std::size_t size = length + 1 + (value ? 4 : 0);
    char* body = create_ptr(uint16_t(size), nullptr);
    std::memcpy(body, name, length);
    if (value) {
        const uint32_t bits = uint32_t(*value);
        for (int i = 0; i < 4; ++i)
            body[length + 1 + i] = char(uint8_t(bits >> (8 * i)));
    }
    place(body, unsigned(size));
    std::free(body);
}
} // namespace

int16_t LIST_TYPE::add_tail(const char* name) {
    if (!name) return 0;
    with_body(name, nullptr,
              [&](const char* body, unsigned size) { entries.add_tail(body, size); });
    return inserted();
}

int16_t LIST_TYPE::add_head(const char* name) {
    if (!name) return 0;
    with_body(name, nullptr,
              [&](const char* body, unsigned size) { entries.add_head(body, size); });
    return inserted();
}

int16_t LIST_TYPE::add_sort(const char* name) {
    if (!name) return 0;
    with_body(name, nullptr,
              [&](const char* body, unsigned size) { insert_sorted(name, body, size); });
    return inserted();
}

int16_t LIST_TYPE::add_dual_tail(const char* name, int32_t value) {
    if (!name) return 0;
    with_body(name, &value, [&](const char* body, unsigned size) { entries.add_tail(body, size); });
    return inserted();
}

int16_t LIST_TYPE::add_dual_sort(const char* name, int32_t value) {
    if (!name) return 0;
    with_body(name, &value,
              [&](const char* body, unsigned size) { insert_sorted(name, body, size); });
    return inserted();
}

int16_t LIST_TYPE::count() {
    return entries.count();
}

int16_t LIST_TYPE::delete_select() {
    return 0;
}

char* LIST_TYPE::get_head() {
    return text_of(entries.goto_head());
}
char* LIST_TYPE::get_tail() {
    return text_of(entries.goto_tail());
}
char* LIST_TYPE::get_current() {
    return text_of(entries.get_current());
}
char* LIST_TYPE::next() {
    return text_of(entries.next());
}
char* LIST_TYPE::prev() {
    return text_of(entries.prev());
}

char* LIST_TYPE::get_name() {
    const DBLENTRY* entry = entry_at(selected);
    return entry ? text_of(entry->body) : nullptr;
}

int32_t LIST_TYPE::get_dual_value() {
    const DBLENTRY* entry = entry_at(selected);
    if (!entry) return 0;
    // A plain entry ends with its name: it has no value to read.
    const std::size_t at = name_length(entry) + 1;
    if (std::size_t(entry->size) < at + 4) return 0;
    const uint8_t* value = reinterpret_cast<const uint8_t*>(bytes_of(entry->body)) + at;
    return int32_t(uint32_t(value[0]) | uint32_t(value[1]) << 8 | uint32_t(value[2]) << 16 |
                   uint32_t(value[3]) << 24);
}

void LIST_TYPE::destroy() {
    entries.delete_list();
    selected = -1;
    top = -1;
    click_time = 0;
    find_length = 0;
}

int16_t LIST_TYPE::move_abs(int16_t n) {
    if (n < 0) n = 0;
    if (n >= count()) n = int16_t(count() - 1);
    if (n == selected) return 0;
    selected = n;
    if (selected < top) top = selected;
    if (selected - top >= lines) {
        // Scrolled past the last row: the selection lands in the middle of the rows.
        top = int16_t(selected - lines / 2);
        if (top < 0) top = 0;
    }
    if (bar) bar->value = selected;
    draw();
    return 1;
}

int16_t LIST_TYPE::move_rel(int16_t d) {
    return move_abs(clamp16(int32_t(selected) + d));
}

int16_t LIST_TYPE::move(int16_t new_x, int16_t new_y) {
    x = new_x;
    y = new_y;
    if (bar) bar->move(int16_t(x + width - 1), y);
    return 1;
}

void LIST_TYPE::got_focus() {
    has_focus = 1;
    draw();
}

void LIST_TYPE::lost_focus() {
    has_focus = 0;
    draw();
}

int16_t LIST_TYPE::find_from(int32_t start) {
    const int n = count();
    if (n <= 0 || find_length <= 0) return GUI_NONE;
    if (start < 0 || start >= n) start = 0;
    const DBLENTRY* entry = entry_at(int(start));
    for (int i = 0; i < n && entry; ++i) {
        const std::size_t skip = find_skip > 0 ? std::size_t(find_skip) : 0;
        const std::size_t length = name_length(entry);
        const uint8_t* name = reinterpret_cast<const uint8_t*>(bytes_of(entry->body)) + skip;
        bool match = length >= skip + std::size_t(find_length);
        for (int k = 0; match && k < find_length; ++k)
            match = lower_ascii(char(name[k])) == lower_ascii(find_text[k]);
        if (match) return move_abs(int16_t((start + i) % n)) ? GUI_CHANGED : GUI_NONE;
        entry = entry->next ? entry->next : entries.head;
    }
    return GUI_NONE;
}

int16_t LIST_TYPE::find_by_typing() {
    const int16_t c = keyboard.key_char;
    const bool typed = findable(c);
    if (!typed && !keyboard.get_bs_state()) return -1;
    const int32_t now = int32_t(platform::bios_ticks());
    // After a pause the prefix is over; so it is when the tick counter started again at
    // midnight in between.
    const int32_t since = now - find_time;
    if (since < 0 || since > kFindPauseTicks) find_length = 0;
    find_time = now;
    if (!typed) {
        // Backspace: the prefix shortens; the selection, which starts with the longer
        // one, starts with the shorter one as well and stays, unless nothing matched.
        if (find_length == 0) return GUI_NONE;
        --find_length;
        return find_from(selected);
    }
    // A new prefix looks from the entry after the selection; a longer one from the
    // selection itself, which may still match.
    const bool fresh = find_length == 0;
    if (find_length < kFindTextSize) find_text[find_length++] = char(c);
    return find_from(fresh ? int32_t(selected) + 1 : int32_t(selected));
}

int16_t LIST_TYPE::process_keys() {
    const int16_t found = find_by_typing();
    if (found >= 0) return found;
    // Any other key ends the prefix being typed.
    if (keyboard.key_char != 0 || keyboard.key_code != 0) find_length = 0;
    // Against the last index as unsigned numbers: an empty list has nothing below.
    const bool below = uint16_t(selected) < uint16_t(count() - 1);
    const auto moved = [](int16_t changed) { return changed ? GUI_CHANGED : GUI_NONE; };
    if (keyboard.get_up_state()) return selected > 0 ? moved(move_rel(-1)) : 0;
    if (keyboard.get_down_state()) return below ? moved(move_rel(1)) : 0;
    if (keyboard.get_home_state()) return selected > 0 ? moved(move_abs(0)) : 0;
    if (keyboard.get_end_state()) return below ? moved(move_abs(int16_t(count() - 1))) : 0;
    if (keyboard.get_pgup_state()) return selected > 0 ? moved(move_rel(int16_t(1 - lines))) : 0;
    if (keyboard.get_pgdn_state()) return below ? moved(move_rel(int16_t(lines - 1))) : 0;
    if (keyboard.get_enter_state()) return selected >= 0 ? GUI_ACTIVATE : 0;
    return 0;
}

int16_t LIST_TYPE::check() {
    if (!enabled || !visible) return 0;
    const bool with_bar = bar && bar->visible;
    if (with_bar) {
        const bool was_dragging = bar->dragging != 0;
        const int16_t b = bar->check();
        // The release that ends a thumb drag belongs to the bar: taken as a click on the
        // entry beside it, it would move the selection away from where it was dragged.
        if (b == 0 && was_dragging) return 0;
        if (b != 0) {
            if (!has_focus) {
                bar->value = selected < 0 ? 0 : selected;
                return GUI_FOCUS;
            }
            return move_abs(bar->value) ? GUI_CHANGED : GUI_NONE;
        }
    }
    const int event = mouse.last_event;
    const int c = mouse.buttonx();
    const int r = mouse.buttony();
    const int right = with_bar ? x + width : x + width + 1;
    if (c < x || c > right || r < y || r > y + height + 1 ||
        (event != kMousePress && event != kMouseRelease))
        return 0;

    const int32_t now = int32_t(platform::bios_ticks());
    const int16_t clicked = clamp16(int32_t(top) + r - y);
    if (move_abs(clicked)) {
        click_index = selected;
        click_time = 0;
        find_length = 0;
        return GUI_CHANGED;
    }
    if (clicked != selected || event == kMousePress) return GUI_FOCUS;
    // A release on the selected entry: the second one soon after the first is a double
    // click. The tick counter starts again at midnight, so a time from before it is old.
    const int32_t since = now - click_time;
    if (click_index == selected && selected >= 0 && since >= 0 && since < Max_Double_Click_Time)
        return GUI_ACTIVATE;
    click_index = selected;
    click_time = now;
    return GUI_FOCUS;
}

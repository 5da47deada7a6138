/*
 * Feeds scripted input to the program under test from inside the program's own polling. The
 * methods that queue keys, mouse actions, pauses and checks only append an item; pump() takes
 * items from the front in order and delivers the input, advances the manual clock or runs a check.
 * Checks can read the cells straight from the shared text buffer, so nothing has to be displayed.
 */
#include "platform/script/script.h"

#include <deque>

#include "platform/machine/clock.h"
#include "platform/machine/keycodes.h"
#include "platform/machine/mousedrv.h"
#include "platform/machine/video.h"

namespace platform {

// A modal loop that has taken everything and keeps polling for this many polls has
// settled: a check may look at its screen.
constexpr int kSettledPolls = 8;
// A program that keeps polling this long with nothing left to give waits for input that
// will never come. (Far more than any test runs turns by hand.)
constexpr int kExhaustedPolls = 5000;

// The kind decides which other member counts: stroke for Key, mouse for Mouse, ms for Wait and
// check for Call.
struct ScriptScreen::Item {
    enum Kind { Key, Mouse, Wait, Call };
    explicit Item(Kind k) : kind(k) {}
    Kind kind;
    KeyStroke stroke{};
    MouseEvent mouse{};
    unsigned ms = 0;
    std::function<void()> check;
};

struct ScriptScreen::Queue {
    std::deque<Item> items;
    bool pumping = false;
};

// The backend has to be in place before set_text_mode, which calls its mode_changed. Keys and
// mouse events left from earlier are cleared so that they do not mix with the script.
ScriptScreen::ScriptScreen() : queue_(std::make_unique<Queue>()) {
    set_backend(this);
    use_manual_clock(true);
    set_mouse_driver_present(true);
    clear_keys();
    clear_mouse_events();
    set_text_mode(kStandardRows);
}

ScriptScreen::~ScriptScreen() {
    set_backend(nullptr);
    use_manual_clock(false);
    clear_keys();
    clear_mouse_events();
}

void ScriptScreen::key(uint8_t character, uint8_t scan, uint8_t flags) {
    Item item(Item::Key);
    item.stroke = {character, scan, flags};
    queue_->items.push_back(item);
}

// A line feed in the text gives the stroke of byte 10, which is Enter with Ctrl; a carriage return
// or enter() gives the plain key.
void ScriptScreen::type(const std::string& text) {
    for (unsigned char ch : text) {
        const KeyStroke stroke = stroke_for_byte(ch);
        key(stroke.character, stroke.scan, stroke.flags);
    }
}

void ScriptScreen::enter() {
    key(kCharEnter, kScanEnter);
}
void ScriptScreen::esc() {
    key(kCharEsc, kScanEsc);
}
void ScriptScreen::tab() {
    key(kCharTab, kScanTab);
}
void ScriptScreen::shift_tab() {
    key(0, kScanTab, kShiftLeft);
}
void ScriptScreen::extended(uint8_t code, uint8_t flags) {
    key(0, code, flags);
}

namespace {
// Turns cells counted from 1 into the event's cells counted from 0: x 10, y 5 becomes column 9,
// row 4.
MouseEvent mouse_event(MouseEvent::Kind kind, int x, int y, int button) {
    MouseEvent e;
    e.kind = kind;
    e.button = uint8_t(button);
    e.column = int16_t(x - 1);
    e.row = int16_t(y - 1);
    return e;
}
} // namespace

void ScriptScreen::move(int x, int y) {
    Item item(Item::Mouse);
    item.mouse = mouse_event(MouseEvent::Motion, x, y, 0);
    queue_->items.push_back(item);
}

void ScriptScreen::press(int x, int y, int button) {
    Item item(Item::Mouse);
    item.mouse = mouse_event(MouseEvent::Press, x, y, button);
    queue_->items.push_back(item);
}

void ScriptScreen::release(int x, int y, int button) {
    Item item(Item::Mouse);
    item.mouse = mouse_event(MouseEvent::Release, x, y, button);
    queue_->items.push_back(item);
}

void ScriptScreen::click(int x, int y, int button) {
    press(x, y, button);
    release(x, y, button);
}

void ScriptScreen::wait_ms(unsigned milliseconds) {
    Item item(Item::Wait);
    item.ms = milliseconds;
    queue_->items.push_back(item);
}

void ScriptScreen::call(std::function<void()> check) {
    Item item(Item::Call);
    item.check = std::move(check);
    queue_->items.push_back(item);
}

bool ScriptScreen::empty() const {
    return queue_->items.empty();
}

void ScriptScreen::pump(int idle_polls) {
    if (queue_->pumping) return; // a check that itself polls
    // Hand out the next item once the one before has been taken.
    while (!queue_->items.empty()) {
        // Input not yet taken holds back whatever follows, pauses and checks included.
        if (input_waiting()) return;
        Item& item = queue_->items.front();
        switch (item.kind) {
        case Item::Key:
            deliver_key(item.stroke);
            queue_->items.pop_front();
            return;
        case Item::Mouse:
            deliver_mouse(item.mouse);
            queue_->items.pop_front();
            return;
        case Item::Wait:
            advance_clock(item.ms);
            queue_->items.pop_front();
            // A pause uses up no poll: the item behind it is looked at in the same call.
            continue;
        case Item::Call: {
            // An unsettled program leaves the check at the front, so the items behind it wait too.
            if (idle_polls < kSettledPolls) return;
            // The check is moved out because pop_front destroys its item. With the item gone
            // before the check runs, empty() is already true inside the last check.
            std::function<void()> check = std::move(item.check);
            queue_->items.pop_front();
            queue_->pumping = true;
            check();
            queue_->pumping = false;
            return;
        }
        }
    }
    // Reached only with an empty queue, so a check that is still waiting to run never counts as
    // running out.
    if (idle_polls >= kExhaustedPolls) throw ScriptExhausted();
}

void ScriptScreen::present() {}
void ScriptScreen::mode_changed(int) {}
void ScriptScreen::release() {}

uint8_t ScriptScreen::char_at(int x, int y) const {
    return text_buffer()[(std::size_t(y - 1) * kScreenColumns + std::size_t(x - 1)) * 2];
}

uint8_t ScriptScreen::attr_at(int x, int y) const {
    return text_buffer()[(std::size_t(y - 1) * kScreenColumns + std::size_t(x - 1)) * 2 + 1];
}

// Stops at column 80 instead of running on into the next row: x 78 with length 10 gives three
// bytes.
std::string ScriptScreen::text(int x, int y, int length) const {
    std::string out;
    for (int i = 0; i < length && x + i <= kScreenColumns; ++i)
        out += char(char_at(x + i, y));
    return out;
}

std::string ScriptScreen::row_text(int y, int from_x, int to_x) const {
    return text(from_x, y, to_x - from_x + 1);
}

} // namespace platform

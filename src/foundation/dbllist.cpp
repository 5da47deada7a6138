/*
 * Keeps copies of byte blocks in a double-linked chain with one movable position. The add methods
 * get a counted entry from create and link it in; removal relies on the entry's destructor to join
 * its neighbours. The position is null in an empty list, after a deletion and after a walk past
 * either end.
 */
#include "foundation/dbllist.h"

#include <cstdlib>
#include <cstring>

#include "foundation/genutil.h"

DBLENTRY::DBLENTRY() : next(nullptr), prev(nullptr), body(nullptr), size(0) {}

// Only the neighbours are mended here; the list's own head, tail, current and hold must be
// corrected by whoever deletes the entry.
DBLENTRY::~DBLENTRY() {
    std::free(body);
    if (prev) prev->next = next;
    if (next) next->prev = prev;
}

DBLLIST::DBLLIST()
    : head(nullptr), tail(nullptr), current(nullptr), hold(nullptr), entry_count(0) {}

DBLLIST::~DBLLIST() {
    delete_list();
}

// The entry is counted here but stands in no chain until an add method links it. Null data gives a
// zeroed body; size 0 gives no body, so adding such an entry returns null although it succeeded.
DBLENTRY* DBLLIST::create(const void* data, const unsigned int size) {
    hold = create_object<DBLENTRY>("DBLENTRY *DBLLIST::create() - *hold (%d)");
    // A block's size is 16 bits wide; the body holds what the entry can describe.
    const unsigned int kept = size > UINT16_MAX ? UINT16_MAX : size;
    if (kept > 0) {
        hold->body = std::malloc(kept);
        if (!hold->body) {
            bug("Could not allocate memory for pointer!",
                "DBLENTRY *DBLLIST::create() - *hold->body (%d)", int(size));
        }
        if (data) {
            std::memcpy(hold->body, data, kept);
        } else {
            std::memset(hold->body, 0, kept);
        }
    }
    hold->size = uint16_t(kept);
    ++entry_count;
    return hold;
}

// The position moves only when the list was empty.
void* DBLLIST::add_head(const void* data, const unsigned int size) {
    DBLENTRY* entry = create(data, size);
    if (!head) {
        head = tail = current = entry;
    } else {
        entry->next = head;
        head->prev = entry;
        head = entry;
    }
    return entry->body;
}

void* DBLLIST::add_tail(const void* data, const unsigned int size) {
    DBLENTRY* entry = create(data, size);
    if (!tail) {
        head = tail = current = entry;
    } else {
        entry->prev = tail;
        tail->next = entry;
        tail = entry;
    }
    return entry->body;
}

// Inserts before the position and leaves it where it was: X added at B in A, B gives A, X, B. The
// returned body is that of the position, here B, and belongs to the new entry only when the list
// was empty.
void* DBLLIST::add_current(const void* data, const unsigned int size) {
    DBLENTRY* entry = create(data, size);
    if (!head) {
        head = tail = current = entry;
    } else if (!current) {
        // Walking off the end appends; the position rests on the old tail.
        current = tail;
        entry->prev = tail;
        tail->next = entry;
        tail = entry;
    } else {
        entry->next = current;
        entry->prev = current->prev;
        if (current->prev) {
            current->prev->next = entry;
        } else {
            head = entry;
        }
        current->prev = entry;
    }
    return current->body;
}

int16_t DBLLIST::delete_entry() {
    if (!current) return 0;
    DBLENTRY* gone = current;
    // Both ends are moved before the delete, while the links of the entry can still be read. For a
    // sole entry both tests hold, and head and tail become null.
    if (gone == tail) {
        tail = gone->prev;
        if (tail) tail->next = nullptr;
    }
    if (gone == head) {
        head = gone->next;
        if (head) head->prev = nullptr;
    }
    if (hold == gone) hold = nullptr;
    delete gone; // unlinks itself from whatever neighbours are left
    current = nullptr;
    --entry_count;
    return 1;
}

void DBLLIST::delete_list() {
    if (head) {
        // Each delete makes head->next point one entry further: from A, B, C first B goes, then C,
        // and A last.
        while (head->next)
            delete head->next;
        delete head;
    }
    head = tail = current = hold = nullptr;
    entry_count = 0;
}

void* DBLLIST::goto_head() {
    if (!head) return nullptr;
    current = head;
    return current->body;
}

void* DBLLIST::goto_tail() {
    if (!tail) return nullptr;
    current = tail;
    return current->body;
}

// Null means the end, no position, or an entry without a body. Once past the end, prev cannot step
// back; goto_head or goto_tail must set the position again.
void* DBLLIST::next() {
    if (!current) return nullptr;
    current = current->next;
    return current ? current->body : nullptr;
}

void* DBLLIST::prev() {
    if (!current) return nullptr;
    current = current->prev;
    return current ? current->body : nullptr;
}

void* DBLLIST::get_current() const {
    return current ? current->body : nullptr;
}

// The library's list of byte blocks: a double-linked chain of entries, each owning its
// own copy of the bytes it was given, with a movable current position.
#pragma once

#include <cstdint>

class DBLENTRY {
  public:
    DBLENTRY* next;
    DBLENTRY* prev;
    void* body;
    uint16_t size;

    DBLENTRY();
    // Frees the body and takes the entry out of the chain between its neighbours.
    ~DBLENTRY();
    DBLENTRY(const DBLENTRY&) = delete;
    DBLENTRY& operator=(const DBLENTRY&) = delete;
};

class DBLLIST {
  public:
    DBLENTRY* head;
    DBLENTRY* tail;
    DBLENTRY* current;
    DBLENTRY* hold;
    int16_t entry_count;

    DBLLIST();
    ~DBLLIST();
    DBLLIST(const DBLLIST&) = delete;
    DBLLIST& operator=(const DBLLIST&) = delete;

    int16_t count() const { return entry_count; }

    DBLENTRY* create(const void* data, const unsigned int size);
    void* add_head(const void* data, const unsigned int size);
    void* add_tail(const void* data, const unsigned int size);
    void* add_current(const void* data, const unsigned int size);
    int16_t delete_entry();
    void delete_list();
    void destroy() { delete_list(); }

    void* goto_head();
    void* goto_tail();
    void* next();
    void* prev();
    void* get_current() const;
};

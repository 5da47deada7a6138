/*
 * Matches DOS wildcards, packs dates, walks path names and runs a directory search on top of the
 * primitives each system supplies. A search does all its disk work in findfirst: the directory is
 * listed once, filtered by attribute, sorted and kept on the heap behind the block's ff_state.
 * findnext then only steps through that list, and findfirst itself uses it to deliver the first
 * entry. The list is freed when findnext runs past the end, when dos_findclose is called, or when
 * the block starts another search.
 */
#include "platform/machine/dos_search.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/machine/dos.h"

namespace platform {
namespace dos_search {

// Runs without recursion by remembering only the latest star. With "*.C" and "A.B.C", the first
// dot matches but 'B' fails against 'C', so the star takes one more character and matching resumes
// until the second dot fits.
bool wildcard_match(const char* pattern, const char* name) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern && (*pattern == '?' || lower_ascii(*pattern) == lower_ascii(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    // "*.*" against "README" ends with ".*" unread, which this accepts.
    return *pattern == 0 || std::strcmp(pattern, ".*") == 0;
}

void pack_time(int year, int month, int day, int hour, int minute, int second, uint16_t* ftime,
               uint16_t* fdate) {
    // The year has seven bits, counted from 1980, so 127 (2107) is the largest. Clamping keeps
    // year - 1980 from going negative or overflowing its field.
    if (year < 1980) {
        year = 1980;
        month = day = 1;
        hour = minute = second = 0;
    } else if (year > 2107) {
        year = 2107;
        month = 12;
        day = 31;
        hour = 23;
        minute = 59;
        // Seconds are stored halved, so 58 (stored as 29) is the last moment the format can hold.
        second = 58;
    }
    *ftime = uint16_t((hour << 11) | (minute << 5) | (second / 2));
    *fdate = uint16_t(((year - 1980) << 9) | (month << 5) | day);
}

std::string append_names(std::string host, const char* rest, const bool match) {
    const char* p = rest;
    bool matching = match;
    while (*p) {
        while (is_separator(*p))
            ++p;
        if (!*p) break;
        const char* start = p;
        while (*p && !is_separator(*p))
            ++p;
        const std::string component(start, std::size_t(p - start));
        if (component == "." || component == "..") {
            host = join(host, component);
            continue;
        }
        std::string matched;
        if (matching) matched = match_component(host, component);
        if (matched.empty()) {
            matching = false; // below a name that does not exist nothing else can
            matched = component;
        }
        host = join(host, matched);
    }
    // An empty host means the current directory; adding a slash to it would turn it into the root.
    if (p > rest && is_separator(p[-1]) && !host.empty() && host.back() != '/') host += '/';
    return host;
}

bool copy_out(const std::string& text, char* buffer, const std::size_t size) {
    // A size of 0 would wrap around here, so callers must rule it out first.
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    if (n < text.size()) {
        errno = ERANGE;
        return false;
    }
    return true;
}

} // namespace dos_search

namespace {

using dos_search::Entry;

struct Search {
    std::vector<Entry> found;
    std::size_t next = 0;
};

// DOS shows hidden, system and directory entries only when asked for; read-only and
// archive ones always.
bool wanted(uint8_t attrib, int attributes) {
    // Each special bit needs its own permission: a hidden directory (0x12) searched with FA_DIREC
    // (0x10) leaves 0x02 and is refused.
    const uint8_t special = attrib & (FA_HIDDEN | FA_SYSTEM | FA_DIREC);
    return (special & ~attributes) == 0;
}

bool dots(const std::string& name) {
    return name == "." || name == "..";
}

void fill(ffblk* block, const Entry& found) {
    block->ff_attrib = found.attrib;
    block->ff_ftime = found.ftime;
    block->ff_fdate = found.fdate;
    block->ff_fsize = found.fsize;
    const std::size_t n = std::min(found.name.size(), sizeof block->ff_name - 1);
    std::memcpy(block->ff_name, found.name.data(), n);
    block->ff_name[n] = 0;
}

} // namespace

int findfirst(const char* pattern, ffblk* block, int attributes) {
    if (!block) {
        errno = EINVAL;
        return -1;
    }
    // Frees a search still held by a reused block, so ff_state must be null or come from an
    // earlier findfirst.
    dos_findclose(block);
    if (!pattern) {
        errno = ENOENT;
        return -1;
    }
    // The directory part ends at the last separator, or after the drive.
    const char* rest;
    if (!dos_search::searchable_drive(pattern, &rest)) {
        errno = ENOENT;
        return -1;
    }
    const char* name_part = rest;
    for (const char* p = rest; *p; ++p) {
        if (dos_search::is_separator(*p)) name_part = p + 1;
    }
    // The last separator stays in the directory part, so "\*.*" searches "\", the root, and not an
    // empty name, which would mean the current directory.
    const std::string dos_dir(pattern, std::size_t(name_part - pattern));
    const std::string name_pattern(name_part);
    std::string host_dir = dos_dir.empty() ? std::string(".") : resolve_dos_path(dos_dir.c_str());
    if (host_dir.empty()) host_dir = ".";

    auto* search = new (std::nothrow) Search;
    if (!search) {
        errno = ENOMEM;
        return -1;
    }
    // A pattern that ends in a separator has no name to match, so it finds nothing and ends in
    // ENOENT.
    if (!name_pattern.empty()) dos_search::list_matching(host_dir, name_pattern, search->found);
    auto& found = search->found;
    found.erase(
        std::remove_if(found.begin(), found.end(),
                       [attributes](const Entry& e) { return !wanted(e.attrib, attributes); }),
        found.end());
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        if (dots(a.name) != dots(b.name)) return dots(a.name); // "." and ".." first, as in DOS
        return a.name < b.name;
    });
    if (found.empty()) {
        delete search;
        errno = ENOENT;
        return -1;
    }
    block->ff_state = search;
    return findnext(block);
}

int findnext(ffblk* block) {
    if (!block || !block->ff_state) {
        errno = ENOENT;
        return -1;
    }
    auto* search = static_cast<Search*>(block->ff_state);
    if (search->next >= search->found.size()) {
        // Closing here leaves ff_state null, so further calls keep failing with ENOENT; the block
        // still holds the last entry found.
        dos_findclose(block);
        errno = ENOENT;
        return -1;
    }
    fill(block, search->found[search->next++]);
    return 0;
}

void dos_findclose(ffblk* block) {
    if (!block || !block->ff_state) return;
    delete static_cast<Search*>(block->ff_state);
    block->ff_state = nullptr;
}

} // namespace platform

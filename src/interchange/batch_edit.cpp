// A batch edit of a table: the records it takes, and what it changed in each.
#include <cstring>

#include "foundation/format.h"
#include "interchange/batch_edit.h"
#include "interchange/diff_merge.h"
#include "interchange/listing.h"

namespace {

bool all_digits(const std::string& text, const std::size_t from, const std::size_t to) {
    if (from >= to) return false;
    for (std::size_t i = from; i < to; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// Decimal digits as a number; more than any table holds counts as that much.
int record_number(const std::string& digits) {
    int n = 0;
    for (const char ch : digits) {
        n = n * 10 + (ch - '0');
        if (n > 100000) return 100000;
    }
    return n;
}

} // namespace

bool is_record_range(const std::string& word) {
    const std::size_t minus = word.find('-');
    if (minus == std::string::npos) return all_digits(word, 0, word.size());
    return all_digits(word, 0, minus) && all_digits(word, minus + 1, word.size());
}

bool read_record_range(const std::string& word, RecordRange& range, std::string& reason) {
    if (!is_record_range(word)) {
        reason = "not a record number or range";
        return false;
    }
    const std::size_t minus = word.find('-');
    range.first = record_number(word.substr(0, minus));
    range.last = minus == std::string::npos ? range.first : record_number(word.substr(minus + 1));
    if (range.first == 0 || range.last == 0) {
        reason = "records count from 1";
        return false;
    }
    if (range.last < range.first) {
        reason = "the range runs backwards";
        return false;
    }
    return true;
}

namespace {

// Whether the pattern's character at `p` (a literal, `?`, a set, an escaped character)
// takes `ch`; `next` is where the pattern goes on after it.
bool one_matches(const std::string& pattern, std::size_t p, const uint8_t ch, std::size_t& next) {
    const char c = pattern[p];
    if (c == '?') {
        next = p + 1;
        return true;
    }
    if (c == '\\' && p + 1 < pattern.size()) {
        next = p + 2;
        return uint8_t(pattern[p + 1]) == ch;
    }
    if (c == '[') {
        std::size_t q = p + 1;
        const bool negated = q < pattern.size() && (pattern[q] == '!' || pattern[q] == '^');
        if (negated) ++q;
        bool in = false;
        // A `]` first in the set is a member, as in the shell.
        for (bool first = true; q < pattern.size() && (first || pattern[q] != ']'); first = false) {
            uint8_t low = uint8_t(pattern[q]);
            if (pattern[q] == '\\' && q + 1 < pattern.size()) low = uint8_t(pattern[++q]);
            uint8_t high = low;
            if (q + 2 < pattern.size() && pattern[q + 1] == '-' && pattern[q + 2] != ']') {
                q += 2;
                high = uint8_t(pattern[q]);
                if (pattern[q] == '\\' && q + 1 < pattern.size()) high = uint8_t(pattern[++q]);
            }
            in = in || (ch >= low && ch <= high);
            ++q;
        }
        if (q < pattern.size()) {
            next = q + 1;
            return in != negated;
        }
        // No closing bracket: the `[` is a character of its own.
    }
    next = p + 1;
    return uint8_t(c) == ch;
}

} // namespace

bool name_matches(const std::string& pattern, const char* name, const std::size_t length) {
    // The usual walk with one star to go back to: a later star only ever needs the
    // latest one, so the walk takes the pattern's length times the name's at most.
    std::size_t p = 0, n = 0;
    std::size_t star = std::string::npos, resume = 0;
    while (n < length) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
            continue;
        }
        std::size_t next = 0;
        if (p < pattern.size() && one_matches(pattern, p, uint8_t(name[n]), next)) {
            p = next;
            ++n;
            continue;
        }
        if (star == std::string::npos) return false;
        p = star + 1;
        n = ++resume;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool select_records(const MAGICDEF_TYPE& table, const RecordSelection& selection,
                    std::vector<int16_t>& selected, std::string& reason) {
    selected.clear();
    const int count = table.num_records < 0 ? 0 : table.num_records;
    for (const RecordRange& range : selection.ranges)
        if (range.last > count) {
            reason = text_printf("record %d is not in the file, which has %d record%s",
                                 range.first > count ? range.first : range.last, count,
                                 count == 1 ? "" : "s");
            return false;
        }
    for (int16_t i = 0; i < count && i < MAGICDEF_SLOTS; ++i) {
        const MAGICDEF_RECORD& r = *table.records[i];
        bool taken = selection.ranges.empty();
        for (const RecordRange& range : selection.ranges)
            taken = taken || (i + 1 >= range.first && i + 1 <= range.last);
        for (const std::string& pattern : selection.patterns)
            taken = taken && name_matches(pattern, r.name, magicdef_name_length(r));
        for (const uint8_t type : selection.magic_types)
            taken = taken && r.magic_type == type;
        if (taken) selected.push_back(i);
    }
    return true;
}

std::string change_line(const int16_t position, const MAGICDEF_RECORD& before,
                        const MAGICDEF_RECORD& after, const bool name_bytes) {
    const std::vector<std::string> changes = field_changes(before, after, name_bytes);
    if (changes.empty()) return std::string();
    std::string line = text_printf("Record %d %s: ", position + 1, quoted_name(before).c_str());
    for (std::size_t k = 0; k < changes.size(); ++k)
        line += (k == 0 ? "" : "; ") + changes[k];
    return line;
}

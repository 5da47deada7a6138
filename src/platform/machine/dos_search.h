// What the dos files of every system share: DOS wildcards, the attributes a search
// shows, the date and time DOS keeps, handing the entries of a search out one at a time
// (findfirst, findnext), the walk of a path's names, and a path handed out into a
// caller's buffer. Each system's dos file lists a directory, joins and matches names and
// says which drives exist; this is used only by those files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace dos_search {

inline bool is_separator(char ch) {
    return ch == '\\' || ch == '/';
}

inline char lower_ascii(char ch) {
    return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch;
}

// One directory entry as a DOS search reports it.
struct Entry {
    std::string name;
    uint8_t attrib = 0;
    uint16_t ftime = 0, fdate = 0;
    int32_t fsize = 0;
};

// DOS wildcards: '*' any run of characters, '?' exactly one, letters without regard to
// case. A trailing ".*" also takes names without an extension, so "*.*" takes every name.
bool wildcard_match(const char* pattern, const char* name);

// A local date and time (month and day from 1) in DOS's packed form, which holds the years
// 1980 to 2107: an earlier time is the first moment of 1980, a later one the last of 2107.
void pack_time(int year, int month, int day, int hour, int minute, int second, uint16_t* ftime,
               uint16_t* fdate);

// The names of `rest` (a DOS path after its drive and root) one by one under the host
// path `host`: each in the spelling the disk has (match_component), until one does not
// exist, from which on they are kept as given; with `match` false every name is kept as
// given. "." and ".." are kept as they are. A separator at the end stays as a slash: such
// a name is a directory's, and the system refuses a file under it.
std::string append_names(std::string host, const char* rest, bool match = true);

// `text` into `buffer` of `size` bytes (at least 1), always ended by a zero byte and cut
// where it does not fit; false with ERANGE when it was cut.
bool copy_out(const std::string& text, char* buffer, std::size_t size);

// Each system's own. `name` in the host directory `dir` ("" for the current one).
std::string join(const std::string& dir, const std::string& name);

// Each system's own. The entry of `dir` that `name` means, found without regard to case,
// as the disk spells it; empty when there is none.
std::string match_component(const std::string& dir, const std::string& name);

// Each system's own. Whether the drive a pattern starts with (if it names one) can be
// searched; `rest` is what follows its colon, or the whole pattern.
bool searchable_drive(const char* pattern, const char** rest);

// Each system's own. The entries of `host_dir` whose names match `name_pattern`, described,
// in any order; "." and ".." where DOS has them (in every directory but a drive's root).
void list_matching(const std::string& host_dir, const std::string& name_pattern,
                   std::vector<Entry>& out);

} // namespace dos_search
} // namespace platform

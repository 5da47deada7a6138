// The calls through which replacing a file reaches its system. Each does one small thing
// the system's own way and decides nothing: when to write in place, what to refuse and
// what to say is file_replace.cpp's, once for every system. file_replace_system.cpp has
// the POSIX form, file_replace_system_windows.cpp the Windows one; another system is
// another such file. A call that fails leaves errno set to the system's own error, in
// errno's terms. Used only by file_replace.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "foundation/host_file.h"

namespace file_replace_system {

enum class Kind { plain_file, directory, link, other };

// The file to be replaced, as found before anything is written.
struct Target {
    std::string path; // links followed where the options say so
    std::string dir;  // with its trailing slash
    std::string base;
    Kind kind = Kind::other;
    bool plain_file = false; // a plain file that may be written, whose content we keep
                             // until it is replaced
    // Known of a plain file once look_at and may_write have both said yes.
    HostFileId id;
    uint64_t size = 0;
    uint64_t links = 1;
    // What the new file takes over besides the content: the owner, group and permission
    // bits on POSIX, the attributes on Windows; each system leaves the other's at 0.
    uint32_t owner = 0, group = 0, permissions = 0;
    uint32_t attributes = 0;
};

// ---- Examining the target --------------------------------------------------------------------

// The host path of the file `host_path` names, links followed where they lead.
std::string followed(const std::string& host_path);

// What stands under t.path (followed if `follow_link`, else a link is itself): its kind
// and what the system tells of it. False when nothing can be seen there (ENOENT when
// nothing stands there).
bool look_at(Target& t, bool follow_link);

bool directory_exists(const std::string& dir);

// Whether the plain file t names may be written by us, as far as the system tells before
// anything is written.
bool may_write(Target& t);

// ---- Temporary files -------------------------------------------------------------------------

unsigned long current_process();

// True only where the system says the process is gone.
bool process_ended(long pid);

// The names in `dir`; none when it cannot be listed.
std::vector<std::string> directory_names(const std::string& dir);

bool remove_file(const std::string& path);

// ---- The new file and its rename -------------------------------------------------------------

// Makes the file `name`, never over anything that stands there (EEXIST), and opens it for
// writing; `host` is then the name it was made under.
FILE* create_exclusive(const std::string& name, std::string& host);

// Gives the new file `host` the owner and group of the old one; false where that is not
// ours to give.
bool keep_owner(const std::string& host, const Target& t);

// Data and size on the disk before the caller relies on the file.
bool sync_stream(FILE* f, const std::string& host);

// Gives the finished, closed new file what the old one had beyond owner and content.
bool keep_permissions(const std::string& host, const Target& t);

// Puts the finished file `host` in place of t.path; with `keep_existing`, only where
// nothing stands under that name yet (EEXIST otherwise).
bool put_in_place(const std::string& host, const Target& t, bool keep_existing);

// Whether a rename over a plain file failed with `error` only because this file cannot be
// renamed over, while it can still be written.
bool rename_refused(int error);

// The rename made durable; a failure no longer endangers either file.
void sync_directory(const std::string& dir);

// ---- Overwriting in place --------------------------------------------------------------------

// An open file: the system's handle or descriptor (-1 for none) and, where we write
// through one, the stream.
struct OpenFile {
    FILE* stream = nullptr;
    intptr_t handle = -1;
};

// Opens the plain file t names to read its old content, and on Windows also to write it.
bool open_to_read(const Target& t, OpenFile& file);

// Whether the open file is still the one examined and no larger than `largest`, and its
// size now.
bool unchanged(const OpenFile& file, const Target& t, uint64_t largest, uint64_t& size);

// Reads from the start into `bytes`, cut to what there was.
bool read_in_place(const OpenFile& file, std::vector<uint8_t>& bytes);

// Makes the file that was read ready to be written; closed when it fails.
bool open_to_write(const Target& t, OpenFile& file);

// Room on the disk for `size` bytes; false only where the disk says it has none.
bool reserve_room(const OpenFile& file, uint64_t size);

// The whole new content, cut to its length, on the disk, and the size checked.
bool write_in_place(const OpenFile& file, const uint8_t* image, size_t size);

// Closing may still flush what a stream held.
void close_file(OpenFile& file);

// Puts `old` back as the whole content of `path` after a failed overwrite.
bool put_back(const std::string& path, const std::vector<uint8_t>& old);

// ---- The new content -------------------------------------------------------------------------

// What `write` puts on a stream, gathered whole in memory; false when it says it failed or
// the stream does.
bool gather(const std::function<bool(FILE*)>& write, std::vector<uint8_t>& bytes);

} // namespace file_replace_system

// Replacing a game file without ever damaging it. The normal way: the new version is
// written beside the old one and renamed over it only once it is complete and on the
// disk. Where that cannot be done (the directory takes no new file, the file has other
// hard links that a rename would cut off, the new file cannot be given the old one's
// owner and group, or the file cannot be renamed over), the file
// is overwritten in place from an image held whole in memory, with the disk space
// reserved first and the old bytes put back when the write fails; only a crash in the
// middle of that write can leave a damaged file. Used by the magic definition file, its
// backup and the text resource file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

enum class ReplaceResult {
    done,
    not_open,     // no directory to write in, no plain writable file to replace, no new file
    write_failed, // the new version could not be written, synced or put in place
};

struct ReplaceOutcome {
    ReplaceResult result = ReplaceResult::done;
    int error = 0;         // the system's error number of the failing call, 0 when none
    std::string reason;    // why, in plain lower-case words ("read-only file system"); "" when done
    bool in_place = false; // the file was overwritten in place, not renamed over
};

struct ReplaceOptions {
    bool must_exist = false;    // a missing old file is refused (not_open)
    bool follow_link = true;    // a link is followed and the file it names replaced; else
                                // the link itself is replaced and never written through
    bool keep_existing = false; // only a new file is made: whatever stands under the name
                                // (a file, a link, anything) stays, and the result is
                                // not_open with EEXIST, also when it appears meanwhile
};

// Writes `size` bytes of `image` as the new content of the host file `host_path`. The new
// file is created exclusively (nobody's file is ever overwritten under a temporary name),
// synced, given the old file's owner, group and permissions and renamed over the old one;
// temporary files of this same file left by saves whose process has ended are removed
// first. The log names the file as `shown`: the attempt as the file helpers' open does,
// and a failure with its reason and the system's error text. On any failure the old file
// is as it was and no new file is left.
ReplaceOutcome replace_host_file(const std::string& host_path, const char* shown,
                                 const ReplaceOptions& options, const void* image, size_t size);

// What replace_host_file finds before it writes anything: whether there is a directory
// to write in and no old file that refuses to be written (a directory, a read-only,
// immutable or permission-denied file, a read-only file system). A refusal is logged as
// replace_host_file logs it.
ReplaceOutcome check_replaceable(const std::string& host_path, const char* shown,
                                 const ReplaceOptions& options);

// The same for the file a DOS path names, whose new content `write` puts on a stream and
// says whether all went well; it is gathered in memory before anything touches the disk.
ReplaceResult replace_file_safely(const char* dos_path, bool must_exist,
                                  const std::function<bool(FILE*)>& write);

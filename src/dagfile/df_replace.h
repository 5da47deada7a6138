// Replacing a game file without ever damaging it: the new version is written beside the
// old one and renamed over it only once it is complete and on the disk. Used by the
// magic definition file and the text resource file.
#pragma once

#include <cstdio>
#include <functional>

enum class ReplaceResult {
    done,
    not_open,     // no directory to write in, no plain writable file to replace, no new file
    write_failed, // the new version could not be written, synced or put in place
};

// Writes a new version of the file that `dos_path` names. `write` fills a fresh file
// created beside it (exclusively, so that nobody's file is ever overwritten) and says
// whether all went well; the new file is then synced, given the old file's permissions
// (and its owner where we may give it away) and renamed over it; a link is followed, so
// the file it names is replaced. On any failure the old file is as it was and the new one
// is gone. With `must_exist`, a missing old file is refused (not_open).
ReplaceResult replace_file_safely(const char* dos_path, bool must_exist,
                                  const std::function<bool(FILE*)>& write);

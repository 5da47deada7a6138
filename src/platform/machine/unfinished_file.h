// The file a save is making under a name of its own until it is renamed into place, and
// the signals that would end the program meanwhile. A command that is interrupted (SIGINT,
// SIGTERM, SIGHUP; on Windows Ctrl+C, Ctrl+Break or the console closing) removes that
// file and ends as the signal ends a program, so that it leaves nothing behind; the
// editor takes these signals itself and finishes its save first. unfinished_file.cpp has
// the POSIX form, unfinished_file_windows.cpp the Windows one.
#pragma once

#include <string>

namespace platform {

// Notes `host_path` as the file being made, in a buffer of its own that a signal handler
// reads. False, with nothing noted, for a name too long to keep.
bool note_unfinished_file(const std::string& host_path);
// The file is in place or removed: nothing is removed any more.
void forget_unfinished_file();
// Removes the noted file now, if there is one; async-signal-safe.
void remove_unfinished_file();

// From now on those signals (the ones not ignored when the program started) remove the
// noted file and end the program with the signal's own status: the commands' way.
void remove_unfinished_file_on_interrupt();

// While one lives, those signals wait: a step that must not stop halfway (an overwrite in
// place, the making of a file and its noting) is finished first, and a signal that came
// meanwhile is taken when the last one goes. One thread only.
class InterruptsHeld {
  public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

} // namespace platform

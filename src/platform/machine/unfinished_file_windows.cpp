// The unfinished file on Windows. A console's Ctrl+C, Ctrl+Break and close reach a
// handler that the system runs on a thread of its own while the program goes on: it
// waits while the program holds interrupts, deletes the noted file (the file helpers'
// streams let others delete a file they hold open, so it goes when the process ends) and
// lets the system's own handler end the program. A save that then tries to rename the
// deleted file fails and leaves the old file as it was.
#include "platform/machine/unfinished_file.h"

#include <windows.h>

#include <atomic>

#include "platform/machine/dos.h"

namespace platform {

namespace {

SRWLOCK lock = SRWLOCK_INIT;
std::wstring unfinished; // guarded by the lock
std::atomic<int> held_depth{0};

// How long a close of the console waits for a held step: the system ends the program
// itself a few seconds after such an event.
constexpr DWORD kLongestHold = 4000;

BOOL WINAPI on_control(const DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    for (DWORD waited = 0; held_depth.load() > 0 && waited < kLongestHold; waited += 10)
        Sleep(10);
    remove_unfinished_file();
    return FALSE; // the next handler, the system's, ends the program
}

} // namespace

bool note_unfinished_file(const std::string& host_path) {
    // As the file was made: a path too long for the usual form in the long one, which
    // DeleteFileW takes whole.
    const std::wstring wide = host_path.empty() ? std::wstring() : system_path(host_path);
    AcquireSRWLockExclusive(&lock);
    unfinished = wide;
    ReleaseSRWLockExclusive(&lock);
    return !wide.empty();
}

void forget_unfinished_file() {
    AcquireSRWLockExclusive(&lock);
    unfinished.clear();
    ReleaseSRWLockExclusive(&lock);
}

void remove_unfinished_file() {
    AcquireSRWLockExclusive(&lock);
    if (!unfinished.empty()) DeleteFileW(unfinished.c_str());
    unfinished.clear();
    ReleaseSRWLockExclusive(&lock);
}

void remove_unfinished_file_on_interrupt() {
    SetConsoleCtrlHandler(on_control, TRUE);
}

InterruptsHeld::InterruptsHeld() {
    ++held_depth;
}

InterruptsHeld::~InterruptsHeld() {
    --held_depth;
}

} // namespace platform

// Signals reach the program through a self-pipe: the handlers only note them and wake
// the poll; the work happens at the next poll point.
#pragma once

#include <cstdint>

namespace platform {

enum SignalBits : uint32_t {
    kSigQuit = 1,     // SIGINT, SIGTERM, SIGHUP
    kSigResize = 2,   // SIGWINCH
    kSigSuspend = 4,  // SIGTSTP
    kSigContinue = 8, // SIGCONT
};

// Installs the handlers (once). The fatal signals (SIGQUIT, SIGSEGV, SIGABRT, SIGBUS,
// SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ) give the terminal back and then take
// their default action.
void signals_install();
// The pipe's read end, to poll with the terminal.
int signals_fd();
// Stops the program as SIGTSTP would, and notes SIGTSTP again once it continues.
void signals_suspend_self();
// Empties the pipe, once poll finds it readable.
void signals_drain();
// The signals noted since the last call (no system call: the pipe only wakes the poll).
uint32_t signals_take();

} // namespace platform

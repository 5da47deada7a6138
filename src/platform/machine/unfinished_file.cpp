// The unfinished file on POSIX: its name in a static buffer, removed by a handler that
// does nothing but unlink, restore the default action and raise the signal again.
#include "platform/machine/unfinished_file.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace platform {

namespace {

// Room for any name the system resolves (PATH_MAX) and a temporary name beside it.
char unfinished[PATH_MAX + 512];
volatile sig_atomic_t noted = 0;

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

int held_depth = 0;
sigset_t mask_before_hold;

void on_interrupt(const int signo) {
    remove_unfinished_file();
    ::signal(signo, SIG_DFL);
    ::raise(signo); // taken once the handler returns: the default action ends the program
}

sigset_t interrupts() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : kInterrupts)
        sigaddset(&set, s);
    return set;
}

} // namespace

bool note_unfinished_file(const std::string& host_path) {
    noted = 0;
    if (host_path.empty() || host_path.size() >= sizeof unfinished) return false;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(unfinished, host_path.c_str(), host_path.size() + 1);
    // The whole name is in the buffer before a handler may read it.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    noted = 1;
    return true;
}

void forget_unfinished_file() {
    noted = 0;
}

void remove_unfinished_file() {
    if (noted) ::unlink(unfinished);
    noted = 0;
}

void remove_unfinished_file_on_interrupt() {
    for (const int s : kInterrupts) {
        struct sigaction before {};
        // A signal the program was started to ignore (nohup, a background job) stays so.
        if (::sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = on_interrupt;
        sigemptyset(&sa.sa_mask);
        for (const int other : kInterrupts)
            sigaddset(&sa.sa_mask, other); // one removal at a time
        ::sigaction(s, &sa, nullptr);
    }
}

InterruptsHeld::InterruptsHeld() {
    if (held_depth++ > 0) return;
    const sigset_t set = interrupts();
    ::sigprocmask(SIG_BLOCK, &set, &mask_before_hold);
}

InterruptsHeld::~InterruptsHeld() {
    if (--held_depth > 0) return;
    ::sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
}

} // namespace platform

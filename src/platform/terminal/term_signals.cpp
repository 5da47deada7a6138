#include "platform/terminal/term_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <initializer_list>

#include "platform/terminal/term_modes.h"

namespace platform {
namespace {

int pipe_fds[2] = {-1, -1};
std::atomic<uint32_t> noted{0}; // lock-free, so safe to touch in a handler
static_assert(std::atomic<uint32_t>::is_always_lock_free);
bool installed = false;

void wake() {
    const int saved = errno;
    const char byte = 1;
    if (pipe_fds[1] >= 0) (void)!::write(pipe_fds[1], &byte, 1);
    errno = saved;
}

void on_quit(int signo) {
    if (noted.fetch_or(kSigQuit) & kSigQuit) {
        // Asked twice and the program has not come round to it: leave at once.
        modes_emergency_restore();
        ::signal(signo, SIG_DFL);
        ::raise(signo);
        return;
    }
    wake();
}

void on_note(int signo) {
    const uint32_t bit = signo == SIGWINCH  ? kSigResize
                         : signo == SIGTSTP ? kSigSuspend
                                            : kSigContinue;
    noted.fetch_or(bit);
    wake();
}

void on_fatal(int signo) {
    modes_emergency_restore();
    ::signal(signo, SIG_DFL);
    ::raise(signo);
}

void handle(int signo, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(signo, &sa, nullptr);
}

} // namespace

void signals_install() {
    if (installed) return;
    installed = true;
    if (::pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) pipe_fds[0] = pipe_fds[1] = -1;
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        handle(s, on_quit);
    for (int s : {SIGWINCH, SIGTSTP, SIGCONT})
        handle(s, on_note);
    // Every signal whose default action ends the program with a core dump: SIGQUIT
    // (sent by kill, since Ctrl+\ is a key here), the faults and the resource limits.
    for (int s :
         {SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ})
        handle(s, on_fatal);
}

int signals_fd() {
    return pipe_fds[0];
}

void signals_suspend_self() {
    ::signal(SIGTSTP, SIG_DFL);
    ::raise(SIGTSTP);
    handle(SIGTSTP, on_note);
}

void signals_drain() {
    char sink[64];
    if (pipe_fds[0] >= 0) {
        while (::read(pipe_fds[0], sink, sizeof sink) == ssize_t(sizeof sink)) {
        }
    }
}

uint32_t signals_take() {
    return noted.exchange(0);
}

} // namespace platform

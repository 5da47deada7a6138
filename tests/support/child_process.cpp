// A child process that ends the program, on POSIX, where it can be forked (the Windows
// build's tests leave out the tests that need it).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>

#include "scratch_dir.h"

ChildResult run_in_child(const std::function<void()>& body) {
    ChildResult result;
    ScratchDir dir;
    const std::string out_path = dir.file("stdout");
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return result;
    if (child == 0) {
        const int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) _exit(98);
        dup2(fd, STDOUT_FILENO);
        close(fd);
        body();
        std::exit(99);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : -1;
    result.out = read_whole_file(out_path);
    return result;
}

#include "scratch_dir.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>

ScratchDir::ScratchDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/zarquel-test-XXXXXX";
    if (mkdtemp(templ.data())) path_ = templ;
}

ScratchDir::~ScratchDir() {
    leave();
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

void ScratchDir::enter() {
    if (previous_.empty()) previous_ = std::filesystem::current_path().string();
    if (chdir(path_.c_str()) != 0) std::perror("chdir");
}

void ScratchDir::leave() {
    if (previous_.empty()) return;
    if (chdir(previous_.c_str()) != 0) std::perror("chdir");
    previous_.clear();
}

void ScratchDir::make_dir(const std::string& relative) const {
    std::error_code ignored;
    std::filesystem::create_directories(file(relative), ignored);
}

void ScratchDir::write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path target = file(relative);
    std::error_code ignored;
    std::filesystem::create_directories(target.parent_path(), ignored);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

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

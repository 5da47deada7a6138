// Temporary directories for tests, the same on every system but for how a fresh one is
// made.
#include "scratch_dir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

// Throws nothing when no directory can be made: path_ stays empty, and the destructor then removes
// nothing.
ScratchDir::ScratchDir() {
#ifdef _WIN32
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return;
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        const std::filesystem::path candidate =
            base / ("zarquel-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                    std::to_string(GetTickCount64()) + "-" + std::to_string(attempt));
        // False without an error when the name is already taken; the next attempt tries another
        // number.
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate.generic_string();
            return;
        }
    }
#else
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the six X in place, so it needs this
    // writable string.
    std::string templ = std::string(base && *base ? base : "/tmp") + "/zarquel-test-XXXXXX";
    if (mkdtemp(templ.data())) path_ = templ;
#endif
}

ScratchDir::~ScratchDir() {
    // Comes before the removal, since Windows does not delete a directory that is current.
    leave();
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

void ScratchDir::enter() {
    // Only the first enter records the old directory, so entering twice still leads back to where
    // the test began.
    if (previous_.empty()) previous_ = std::filesystem::current_path().string();
    std::error_code error;
    std::filesystem::current_path(path_, error);
    if (error) std::fprintf(stderr, "chdir: %s\n", error.message().c_str());
}

void ScratchDir::leave() {
    if (previous_.empty()) return;
    std::error_code error;
    std::filesystem::current_path(previous_, error);
    if (error) std::fprintf(stderr, "chdir: %s\n", error.message().c_str());
    // Makes a second leave, such as the destructor's, do nothing.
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
    // Binary mode keeps line ends as given on Windows too; an existing file is replaced.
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

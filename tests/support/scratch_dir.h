// Temporary directories for tests that write files, and a way to run code that ends the
// program (the fatal report) in a child process and look at what it printed.
#pragma once

#include <functional>
#include <string>

// A fresh directory under the system's temporary directory, removed with everything in
// it when the object goes. `enter` makes it current; the old directory comes back when
// the object goes (or on `leave`).
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& relative) const { return path_ + "/" + relative; }
    void enter();
    void leave();

    // Writes `bytes` to `relative`, making the directories on the way.
    void write(const std::string& relative, const std::string& bytes) const;
    void make_dir(const std::string& relative) const;

  private:
    std::string path_;
    std::string previous_;
};

// The whole content of a file ("" when it cannot be read).
std::string read_whole_file(const std::string& path);

// What a child process left behind.
struct ChildResult {
    bool exited = false; // ended through exit or _exit (not by a signal)
    int status = -1;     // its exit status when it exited
    std::string out;     // what it wrote to standard output
};

// Runs `body` in a forked child with standard output sent to a file; when `body`
// returns, the child ends with exit(99). The parent waits and returns the outcome.
// POSIX only (child_process.cpp).
ChildResult run_in_child(const std::function<void()>& body);

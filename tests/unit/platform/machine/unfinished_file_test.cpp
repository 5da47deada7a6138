// The file a save is making, removed when a signal ends a command; the signals held back
// while a step must not stop halfway. Each case that signals runs in a child process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/machine/unfinished_file.h"
#include "scratch_dir.h"

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Runs `body` in a child and returns the signal that ended it, 0 when it exited.
int ending_signal(const std::function<void()>& body) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // As a shell starts a command: none of the three ignored.
        for (const int s : {SIGINT, SIGTERM, SIGHUP})
            signal(s, SIG_DFL);
        body();
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

TEST(UnfinishedFile, RemovedOnlyWhileNoted) {
    ScratchDir dir;
    dir.write("a.new", "half");
    dir.write("b.new", "half");
    EXPECT_TRUE(platform::note_unfinished_file(dir.file("a.new")));
    platform::remove_unfinished_file();
    EXPECT_FALSE(exists(dir.file("a.new")));
    platform::remove_unfinished_file(); // nothing noted any more: nothing else goes
    EXPECT_TRUE(platform::note_unfinished_file(dir.file("b.new")));
    platform::forget_unfinished_file();
    platform::remove_unfinished_file();
    EXPECT_TRUE(exists(dir.file("b.new")));
    EXPECT_FALSE(platform::note_unfinished_file(""));
    EXPECT_FALSE(platform::note_unfinished_file(std::string(70000, 'x')));
}

// Each of the three ends the program with its own status and takes the noted file along;
// a file no longer noted stays.
TEST(UnfinishedFile, AnInterruptRemovesItAndEndsWithTheSignal) {
    for (const int signo : {SIGINT, SIGTERM, SIGHUP}) {
        ScratchDir dir;
        dir.write("made.new", "half");
        dir.write("kept", "whole");
        const std::string made = dir.file("made.new");
        EXPECT_EQ(ending_signal([&] {
                      platform::remove_unfinished_file_on_interrupt();
                      platform::note_unfinished_file(made);
                      raise(signo);
                      _exit(3); // not reached
                  }),
                  signo);
        EXPECT_FALSE(exists(made)) << signo;
        EXPECT_TRUE(exists(dir.file("kept")));
        const std::string kept = dir.file("kept");
        EXPECT_EQ(ending_signal([&] {
                      platform::remove_unfinished_file_on_interrupt();
                      platform::note_unfinished_file(kept);
                      platform::forget_unfinished_file();
                      raise(signo);
                  }),
                  signo);
        EXPECT_TRUE(exists(kept)) << signo;
    }
}

// A signal the program was started to ignore stays ignored.
TEST(UnfinishedFile, AnIgnoredSignalStaysIgnored) {
    ScratchDir dir;
    dir.write("made.new", "half");
    const std::string made = dir.file("made.new");
    EXPECT_EQ(ending_signal([&] {
                  signal(SIGHUP, SIG_IGN);
                  platform::remove_unfinished_file_on_interrupt();
                  platform::note_unfinished_file(made);
                  raise(SIGHUP);
              }),
              0);
    EXPECT_TRUE(exists(made));
}

// Held, a signal waits until the step is done (here: the file renamed into place), and is
// taken as the hold ends; nothing of the finished file goes.
TEST(UnfinishedFile, AHeldSignalIsTakenWhenTheStepIsDone) {
    ScratchDir dir;
    dir.write("made.new", "whole");
    const std::string made = dir.file("made.new"), done = dir.file("done");
    EXPECT_EQ(ending_signal([&] {
                  platform::remove_unfinished_file_on_interrupt();
                  platform::note_unfinished_file(made);
                  {
                      const platform::InterruptsHeld held;
                      { const platform::InterruptsHeld nested; }
                      raise(SIGTERM);
                      if (rename(made.c_str(), done.c_str()) != 0) _exit(4);
                      platform::forget_unfinished_file();
                  }
                  _exit(5); // not reached: the signal is taken as the hold ends
              }),
              SIGTERM);
    EXPECT_EQ(read_whole_file(done), "whole");
}

} // namespace

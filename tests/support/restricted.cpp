/*
 * Changes the user or the mounts inside a forked child, so that the parent keeps its own. Both
 * runners finish the set-up before they call the body; a set-up that fails ends the child with 96
 * or kNoPrivateMounts instead, while a body that returns leads to run_in_child's 99. The mount
 * helpers belong in the callback that runs once private_mounts has succeeded.
 */
#include "restricted.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool write_text(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool done = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    return done;
}

// A new mount namespace whose changes stay in it; a plain user takes a user namespace
// in which it is root, mapped onto itself.
bool private_mounts() {
    // Read before unshare: in a new user namespace without a map, both calls would return the
    // overflow id.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid == 0) {
        if (unshare(CLONE_NEWNS) != 0) return false;
    } else {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        // The kernel lets a plain user write gid_map only after this; a refusal shows up as a
        // failure there.
        write_text("/proc/self/setgroups", "deny");
        if (!write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n")) return false;
        if (!write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) return false;
    }
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

} // namespace

ChildResult as_plain_user(const ScratchDir& dir, const std::function<void()>& body) {
    const std::string path = dir.path();
    return run_in_child([&] {
        if (geteuid() == 0) {
            if (chown(path.c_str(), kPlainUser, kPlainUser) != 0) std::exit(96);
            // Groups and gid go first, because after setresuid the process has no right left to
            // change them.
            if (setgroups(0, nullptr) != 0 || setresgid(kPlainUser, kPlainUser, kPlainUser) != 0 ||
                setresuid(kPlainUser, kPlainUser, kPlainUser) != 0)
                std::exit(96);
        }
        body();
        std::fflush(stdout);
    });
}

ChildResult with_private_mounts(const std::function<bool()>& mount_them,
                                const std::function<void()>& body) {
    return run_in_child([&] {
        // The order matters: mount_them runs only when the namespace is private, or its mounts
        // would land in the system's own.
        if (!private_mounts() || !mount_them()) std::exit(kNoPrivateMounts);
        body();
        std::fflush(stdout);
    });
}

bool bind_read_only(const std::string& path) {
    // Two calls, because the kernel ignores MS_RDONLY when it makes a bind mount and applies it
    // only on the remount.
    return mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

bool mount_small_tmpfs(const std::string& path, const int kib) {
    const std::string options = "size=" + std::to_string(kib) + "k";
    return mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

bool set_immutable(const std::string& path, const bool on) {
    // Opened for reading, since an immutable file refuses to be opened for writing and could then
    // not be cleared.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

void fill_disk(const std::string& dir, const char* name) {
    const std::string path = dir + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    static const char block[4096] = {};
    while (write(fd, block, sizeof block) == ssize_t(sizeof block)) {
    }
    while (write(fd, block, 1) == 1) { // the last bytes of a block that came back short
    }
    close(fd);
}

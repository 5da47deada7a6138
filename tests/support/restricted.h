// Places where a file cannot be written, for tests that run as root as well as for a
// plain user: a user the permissions hold (root drops to "nobody"), a private mount
// namespace with a read-only bind mount or a small memory file system, and the immutable
// attribute. Each runs its body in a forked child, which reports by what it prints.
#pragma once

#include <functional>
#include <string>

#include "scratch_dir.h"

// The user a root test drops to.
constexpr unsigned kPlainUser = 65534;

// Runs `body` in a child as a user the file permissions apply to: root gives `dir` to
// kPlainUser and becomes that user, anyone else stays who they are. The child's standard
// output is the result's `out`.
ChildResult as_plain_user(const ScratchDir& dir, const std::function<void()>& body);

// Runs `body` in a child with mounts of its own (a new user namespace too when we are not
// root). `mount` prepares them and says whether it could. The result's status is 77 when
// the system offers no private mounts.
constexpr int kNoPrivateMounts = 77;
ChildResult with_private_mounts(const std::function<bool()>& mount,
                                const std::function<void()>& body);

// For `mount` above: `path` bound onto itself read-only; a fresh memory file system of
// `kib` KiB over `path`.
bool bind_read_only(const std::string& path);
bool mount_small_tmpfs(const std::string& path, int kib);

// Sets or clears the immutable attribute; false where the file system or our rights
// do not allow it.
bool set_immutable(const std::string& path, bool on);

// Fills the file system of `dir` up to the last byte with a file called `name`.
void fill_disk(const std::string& dir, const char* name);

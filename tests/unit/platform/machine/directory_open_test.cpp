// A directory is no file: opening one by name fails as it does on DOS, so callers that
// read "a file" never get an empty stream for it.
#include <gtest/gtest.h>

#include <cerrno>

#include "foundation/fileutil.h"
#include "platform/machine/dos.h"
#include "scratch_dir.h"

TEST(DosOpen, ADirectoryDoesNotOpenAsAFile) {
    ScratchDir dir;
    dir.make_dir("ARENA2");
    errno = 0;
    EXPECT_EQ(platform::dos_fopen((dir.path() + "/arena2").c_str(), "rb"), nullptr);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(fileexists((dir.path() + "/ARENA2").c_str()));
    EXPECT_EQ(read_file((dir.path() + "/ARENA2").c_str()), nullptr);
}

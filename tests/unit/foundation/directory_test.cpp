// File helpers: wildcards, directory searches, the current directory and the drive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "foundation/fileutil.h"
#include "foundation/genutil.h"
#include "platform/machine/dos.h"
#include "scratch_dir.h"

namespace {

std::string cwd() {
    return std::filesystem::current_path().string();
}

class DirectoryTest : public ::testing::Test {
  protected:
    ScratchDir dir;
    std::string top;
    void SetUp() override {
        // top/a.txt, top/b.dat, top/sub/, top/.hidden
        dir.write("top/a.txt", "a");
        dir.write("top/b.dat", "b");
        dir.make_dir("top/sub");
        dir.write("top/.hidden", "h");
        dir.enter();
        ASSERT_EQ(chdir("top"), 0);
        top = cwd();
    }
    void TearDown() override { dir.leave(); }
};

TEST(Wildcard, StarOrQuestionMark) {
    struct Case {
        const char* name;
        boolean wild;
    };
    const Case cases[] = {{"*.*", true}, {"a?.txt", true}, {"arena2\\magic.def", false},
                          {"", false},   {"x*", true},     {nullptr, false}};
    for (const Case& c : cases)
        EXPECT_EQ(iswildcard(c.name), c.wild) << (c.name ? c.name : "null");
}

TEST_F(DirectoryTest, SearchFileFindsPlainFilesOnly) {
    EXPECT_TRUE(search_file("*.txt"));
    EXPECT_TRUE(search_file("B.DAT")); // without regard to case
    EXPECT_TRUE(search_file("*.*"));
    EXPECT_FALSE(search_file("sub"));     // a directory
    EXPECT_FALSE(search_file(".hidden")); // hidden, not asked for
    EXPECT_FALSE(search_file("*.zzz"));
}

TEST_F(DirectoryTest, SearchDirWantsExactlyTheDirectoryAttribute) {
    EXPECT_TRUE(search_dir("sub"));
    EXPECT_TRUE(search_dir("S*"));
    EXPECT_FALSE(search_dir("a.txt"));
    EXPECT_FALSE(search_dir("*.zzz"));
}

TEST_F(DirectoryTest, IsDirectoryChangesIntoItAndStaysThere) {
    EXPECT_TRUE(isdirectory("sub \t "));
    EXPECT_EQ(cwd(), top + "/sub");
    EXPECT_TRUE(isdirectory(".."));
    EXPECT_EQ(cwd(), top);
    EXPECT_FALSE(isdirectory("a.txt"));
    EXPECT_FALSE(isdirectory("nothing"));
    EXPECT_FALSE(isdirectory("   "));
    EXPECT_EQ(cwd(), top);
}

TEST_F(DirectoryTest, IsDirectoryTakesTheWholeName) {
    // "abcdefghijkl" is the first twelve characters of the name asked for; changing into
    // it would answer for a directory that was not asked about.
    dir.make_dir("top/abcdefghijkl");
    dir.make_dir("top/a_rather_long_directory_name");
    EXPECT_FALSE(isdirectory("abcdefghijklmnop"));
    EXPECT_EQ(cwd(), top);
    EXPECT_TRUE(isdirectory("a_rather_long_directory_name"));
    EXPECT_EQ(cwd(), top + "/a_rather_long_directory_name");
}

TEST_F(DirectoryTest, SearchDirfileGoesDepthFirstAndStaysWhereItFound) {
    // sub/ (empty), tree/one/, tree/two/deep/target.dat; entries come in name order.
    dir.make_dir("top/tree/one");
    dir.write("top/tree/two/deep/target.dat", "t");
    short count = 0;
    EXPECT_TRUE(search_dirfile("target.dat", count));
    EXPECT_EQ(cwd(), top + "/tree/two/deep");
    // sub, tree, one, two, deep: every directory entered counts.
    EXPECT_EQ(count, 5);
}

TEST_F(DirectoryTest, SearchDirfileFindsAFileOneLevelDown) {
    dir.write("top/sub/x.cfg", "x");
    short count = 0;
    EXPECT_TRUE(search_dirfile("*.cfg", count));
    EXPECT_EQ(cwd(), top + "/sub");
    EXPECT_EQ(count, 1);
}

TEST_F(DirectoryTest, SearchDirfileThatFailsComesBackWhereItStarted) {
    dir.make_dir("top/tree/one/two");
    short count = 0;
    EXPECT_FALSE(search_dirfile("a.txt", count)); // only in the start, which is not searched
    EXPECT_EQ(cwd(), top);
    EXPECT_EQ(count, 4); // sub, tree, one, two
}

TEST_F(DirectoryTest, SearchDirfileDoesNotFollowALinkRoundForEver) {
    dir.make_dir("top/tree");
    ASSERT_EQ(symlink("..", (top + "/tree/back").c_str()), 0);
    short count = 0;
    EXPECT_FALSE(search_dirfile("missing.dat", count));
    EXPECT_EQ(cwd(), top);
    EXPECT_EQ(count, 2); // sub and tree; the link leads back into the trail
}

TEST(CheckDisk, TheOneDriveAnswersOthersRestoreTheCurrentDrive) {
    ASSERT_EQ(platform::getdisk(), 2);
    EXPECT_TRUE(check_disk(2));
    EXPECT_EQ(platform::getdisk(), 2);
    for (short drive : {short(0), short(1), short(3), short(25), short(-1), short(26)}) {
        EXPECT_FALSE(check_disk(drive)) << drive;
        EXPECT_EQ(platform::getdisk(), 2) << drive;
    }
}

} // namespace

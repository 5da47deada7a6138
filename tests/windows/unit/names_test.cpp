// Names as Windows users write them: in any script (UTF-8 inside, UTF-16 to the system),
// longer than MAX_PATH, the system's devices, and files named in messages with
// backslashes.
#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/file_replace.h"
#include "foundation/host_file.h"
#include "foundation/quote.h"
#include "foundation/standard_stream.h"
#include "platform/machine/dos.h"
#include "platform/machine/unfinished_file.h"
#include "scratch_dir.h"

namespace {

using platform::host_wide;
using platform::system_path;

// The names of folders in scripts the ANSI code pages do not all have, in UTF-8 and as
// the disk keeps them.
struct Script {
    const char* utf8;
    const wchar_t* wide;
};
const Script scripts[] = {
    {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", L"\u65e5\u672c\u8a9e"}, // 日本語
    {"D\xc3\xa4gger", L"D\u00e4gger"},                               // Dägger
    {"\xd0\x9a\xd0\xb8\xd1\x80\xd0\xb8\xd0\xbb\xd0\xbb", L"\u041a\u0438\u0440\u0438\u043b\u043b"},
    {"Spiel Dateien", L"Spiel Dateien"},
};

bool make_dir(const std::string& host) {
    return CreateDirectoryW(system_path(host).c_str(), nullptr) != 0;
}

bool write_file(const std::string& dos_path, const std::string& bytes) {
    FILE* f = platform::dos_fopen(dos_path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

std::string read_file(const std::string& dos_path) {
    FILE* f = platform::dos_fopen(dos_path.c_str(), "rb");
    if (!f) return "(none)";
    std::string bytes;
    char piece[256];
    for (std::size_t n; (n = std::fread(piece, 1, sizeof piece, f)) > 0;)
        bytes.append(piece, n);
    std::fclose(f);
    return bytes;
}

ReplaceOutcome replace(const std::string& host, const std::string& bytes) {
    return replace_host_file(host, host.c_str(), ReplaceOptions{}, bytes.data(), bytes.size());
}

class WindowsNames : public ::testing::Test {
  protected:
    ScratchDir dir;
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        dir.enter();
    }
    void TearDown() override { dir.leave(); }
    // The scratch directory as the disk spells it, with forward slashes.
    std::string root() const { return platform::resolve_dos_path(dir.path().c_str()); }
};

TEST_F(WindowsNames, NamesInAnyScriptReachTheDiskAsWritten) {
    for (const Script& s : scripts) {
        const std::string name = s.utf8;
        ASSERT_TRUE(make_dir(name)) << name;
        ASSERT_TRUE(make_dir(name + "/ARENA2")) << name;
        ASSERT_TRUE(write_file(name + "\\ARENA2\\MAGIC.DEF", "magic")) << name;
        // The disk has the name in UTF-16, not in a code page's bytes.
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW(s.wide, &found);
        ASSERT_NE(search, INVALID_HANDLE_VALUE) << name;
        FindClose(search);
        EXPECT_EQ(std::wstring(found.cFileName), std::wstring(s.wide)) << name;

        EXPECT_EQ(platform::resolve_dos_path((name + "\\arena2\\magic.def").c_str()),
                  name + "/ARENA2/MAGIC.DEF");
        EXPECT_EQ(read_file(name + "/arena2/magic.def"), "magic") << name;
        bool directory = false;
        EXPECT_TRUE(host_exists(name, &directory) && directory) << name;
        EXPECT_EQ(host_entry(name + "/ARENA2/MAGIC.DEF"), HostEntry::plain_file) << name;
        EXPECT_EQ(replace(name + "/ARENA2/MAGIC.DEF", "saved").result, ReplaceResult::done);
        EXPECT_EQ(read_file(name + "/ARENA2/MAGIC.DEF"), "saved") << name;
        // A search hands the name out in UTF-8, as every name inside is.
        platform::ffblk block;
        ASSERT_EQ(platform::findfirst((name + "\\*.*").c_str(), &block, platform::FA_DIREC), 0);
        std::vector<std::string> names;
        do
            names.emplace_back(block.ff_name);
        while (platform::findnext(&block) == 0);
        EXPECT_EQ(names, (std::vector<std::string>{".", "..", "ARENA2"})) << name;
    }
    // The file systems match letters beyond ASCII without regard to case too.
    EXPECT_EQ(platform::resolve_dos_path("D\xc3\x84GGER\\ARENA2\\MAGIC.DEF"),
              "D\xc3\xa4gger/ARENA2/MAGIC.DEF");
}

// Folders under `root`, made, whose whole path is `length` long: names of a hundred
// characters, and the last one what is left (never less than one, after its slash).
std::string long_folder(const std::string& root, const std::size_t length) {
    std::string path = root;
    while (path.size() < length) {
        const std::size_t room = length - path.size() - 1; // after the slash
        const std::size_t name = room <= 100 ? room : room - 100 < 2 ? 50 : 100;
        path += "/" + std::string(name, 'l');
        make_dir(path);
    }
    return path;
}

TEST_F(WindowsNames, PathsOfAnyLengthAreFollowedWhole) {
    // A short path goes to the system as it was written.
    EXPECT_EQ(system_path("ARENA2/MAGIC.DEF"), L"ARENA2/MAGIC.DEF");
    for (const std::size_t length : {std::size_t(280), std::size_t(400)}) {
        const std::string folder = long_folder(root(), length);
        ASSERT_EQ(folder.size(), length);
        const std::wstring whole = system_path(folder);
        EXPECT_EQ(whole.rfind(L"\\\\?\\", 0), 0u) << length; // the long form
        EXPECT_EQ(whole.find(L'/'), std::wstring::npos) << length;
        bool directory = false;
        ASSERT_TRUE(host_exists(folder, &directory) && directory) << length;
        ASSERT_TRUE(make_dir(folder + "/ARENA2"));
        const std::string file = folder + "/ARENA2/MAGIC.DEF";
        ASSERT_TRUE(write_file(file, "magic")) << length;
        EXPECT_EQ(read_file(file), "magic");
        EXPECT_EQ(host_entry(file), HostEntry::plain_file);
        HostFileId a, b;
        EXPECT_TRUE(host_file_id(file, &a) && host_file_id(folder + "\\arena2\\magic.def", &b));
        EXPECT_EQ(a, b);
        // Found by its name in another case, named back as the disk spells it.
        std::string lower = file;
        for (char& ch : lower)
            if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
        EXPECT_EQ(platform::resolve_dos_path(lower.c_str()).size(), file.size());
        EXPECT_EQ(host_real_path(file), file);
        // Saved as every file is: a new one beside it, renamed over it.
        const ReplaceOutcome saved = replace(file, "saved");
        EXPECT_EQ(saved.result, ReplaceResult::done) << saved.reason;
        EXPECT_FALSE(saved.in_place);
        EXPECT_EQ(read_file(file), "saved");
        const ReplaceOutcome made = replace(folder + "/new.def", "new");
        EXPECT_EQ(made.result, ReplaceResult::done) << made.reason;
        EXPECT_EQ(read_file(folder + "/new.def"), "new");
    }
}

// A save's temporary file in a folder whose path is longer than MAX_PATH goes on a
// Ctrl+C as one in a short path does.
TEST_F(WindowsNames, TheUnfinishedFileOfALongPathIsDeleted) {
    const std::string folder = long_folder(root(), 300);
    ASSERT_EQ(folder.size(), 300u);
    const std::string temp = folder + "/.MAGIC.DEF.1-0.new";
    FILE* f = platform::dos_fopen(temp.c_str(), "wbx");
    ASSERT_NE(f, nullptr);
    std::fputs("half", f);
    ASSERT_TRUE(platform::note_unfinished_file(temp));
    platform::remove_unfinished_file();
    std::fclose(f);
    EXPECT_EQ(GetFileAttributesW(system_path(temp).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(WindowsNames, DevicesAreNoPlainFilesInAnyFolder) {
    for (const char* device : {"NUL", "nul", "CON", "COM1", "LPT1", "AUX", "PRN"}) {
        EXPECT_TRUE(platform::names_device(device)) << device;
        EXPECT_EQ(host_entry(device), HostEntry::other) << device;
        bool directory = true;
        EXPECT_TRUE(host_exists(device, &directory) && !directory) << device;
        EXPECT_EQ(host_real_path(device), device);
        const ReplaceOutcome refused = replace(device, "x");
        EXPECT_EQ(refused.result, ReplaceResult::not_open) << device;
        EXPECT_EQ(refused.reason, "not a plain file") << device;
        errno = 0;
        EXPECT_EQ(platform::dos_fopen(device, "rb"), nullptr);
        EXPECT_EQ(errno, ENXIO) << device;
    }
    dir.make_dir("ARENA2");
    EXPECT_TRUE(platform::names_device("ARENA2/NUL"));
    EXPECT_EQ(replace("ARENA2/NUL", "x").reason, "not a plain file");
    for (const char* file : {"NULL", "CONSOLE", "COM10", "MAGIC.DEF", "ARENA2"})
        EXPECT_FALSE(platform::names_device(file)) << file;
}

TEST(WindowsMessages, FilesAreNamedWithBackslashes) {
    struct Case {
        std::string path, shown;
    };
    const Case cases[] = {
        {"C:/Games/DAGGER/ARENA2/MAGIC.DEF", "C:\\Games\\DAGGER\\ARENA2\\MAGIC.DEF"},
        {"C:\\zq/ARENA2\\MAGIC.DEF.bak", "C:\\zq\\ARENA2\\MAGIC.DEF.bak"},
        {"/Games/DAGGER", "\\Games\\DAGGER"}, // the current drive's root, as written
        {"//server/share/MAGIC.DEF", "\\\\server\\share\\MAGIC.DEF"},
        // A name in any script shows as written; only what is no valid text is escaped.
        {"D\xc3\xa4gger/\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
         "D\xc3\xa4gger\\\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},
        {"bad/\xe4/\x1b[2J", "bad\\\\xE4\\\\x1B[2J"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quote_path(c.path), c.shown) << c.path;
    // A long one keeps its ends, in backslashes too.
    const std::string deep = "C:/" + std::string(300, 'd') + "/ARENA2/MAGIC.DEF";
    const std::string shown = quote_path(deep);
    EXPECT_EQ(shown.rfind("C:\\ddd", 0), 0u) << shown;
    EXPECT_NE(shown.find("\\ARENA2\\MAGIC.DEF (" + std::to_string(deep.size()) + " bytes)"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find('/'), std::string::npos) << shown;
}

TEST_F(WindowsNames, StandardStreamsCarryBytesIntoAFile) {
    // Into a file (or a pipe) the text is the program's bytes, as on every other system:
    // UTF-8 as it is, no CR before a line's end.
    const std::string text = "zarquel: D\xc3\xa4gger\\\xe6\x97\xa5: not found\n";
    FILE* out = platform::dos_fopen("out.txt", "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(write_standard_stream(out, text));
    std::fclose(out);
    EXPECT_EQ(read_file("out.txt"), text);
}

} // namespace

// The manual page against the tables the program runs and prints its help from: the same
// commands in its synopsis and its COMMANDS section, the same options, the same keys, in
// the same order, so that neither can drift from the other.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/reference.h"

namespace {

std::string without_blanks(std::string text) {
    std::erase(text, ' ');
    return text;
}

std::string manual_page() {
    std::ifstream in(ZARQUEL_SOURCE_DIR "/doc/zarquel.1");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A roff line as it reads: the font macros' words and quoted pieces joined, font changes
// (\fI, \fR, \fB) dropped and \- as a minus.
std::string plain(const std::string& line) {
    std::string text = line;
    if (text.empty() || text[0] != '.') return text;
    text = text.find(' ') == std::string::npos ? "" : text.substr(text.find(' ') + 1);
    std::string out;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '"') {
            quoted = !quoted;
        } else if (ch == ' ' && !quoted) {
            continue; // the macro's arguments run together
        } else if (ch == '\\' && i + 1 < text.size() && text[i + 1] == 'f') {
            i += 2;
        } else if (ch == '\\' && i + 1 < text.size() && text[i + 1] == '-') {
            out += '-';
            ++i;
        } else {
            out += ch;
        }
    }
    return out;
}

// The tags of the .TP entries of a section, in order, as they read.
std::vector<std::string> section_tags(const std::string& page, const std::string& section) {
    std::vector<std::string> tags;
    std::istringstream lines(page);
    std::string line;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (line.rfind(".SH ", 0) == 0) {
            inside = line == ".SH " + section;
            continue;
        }
        if (inside && line == ".TP" && std::getline(lines, line)) {
            tags.push_back(plain(line));
        }
    }
    return tags;
}

// The synopsis of a command as the manual gives it, from its `.B zarquel NAME` line to
// the break, without blanks.
std::string synopsis(const std::string& page, const std::string& name) {
    const std::string head = "\n.B zarquel" + (name.empty() ? "" : " " + name) + "\n";
    std::size_t at = page.find(head);
    if (at == std::string::npos) return "(none)";
    std::istringstream lines(page.substr(at + head.size()));
    std::string line, out;
    while (std::getline(lines, line) && line != ".br")
        out += plain(line);
    return without_blanks(out);
}

template <typename Entries, typename Name>
std::vector<std::string> names_of(const Entries& entries, const Name& name) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(name(e));
    return out;
}

TEST(Manual, CommandsAreTheProgramsInItsOrder) {
    const std::string page = manual_page();
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(
        section_tags(page, "COMMANDS"),
        names_of(cli::commands(), [](const cli::CommandEntry& c) { return std::string(c.name); }));
    // The editor's line comes first, with the options and operand the help gives it.
    EXPECT_EQ(synopsis(page, ""), without_blanks(cli::editor_operands()));
    // Each command has its line in the synopsis, with the operands the help gives.
    for (const cli::CommandEntry& c : cli::commands())
        EXPECT_EQ(synopsis(page, c.name), without_blanks(c.operands)) << c.name;
}

TEST(Manual, OptionsAndKeysAreTheHelpsInItsOrder) {
    const std::string page = manual_page();
    const auto name = [](const cli::HelpEntry& e) { return std::string(e.names); };
    EXPECT_EQ(section_tags(page, "OPTIONS"), names_of(cli::options(), name));
    EXPECT_EQ(section_tags(page, "KEYS"), names_of(cli::editor_keys(), name));
}

TEST(Help, ListsEveryCommandOptionAndKeyWithinItsWidth) {
    const std::string help = cli::help_text();
    // A name stands two blanks in, before its summary or on a line of its own.
    const auto listed = [&](const std::string& names) {
        return help.find("\n  " + names + " ") != std::string::npos ||
               help.find("\n  " + names + "\n") != std::string::npos;
    };
    for (const cli::CommandEntry& c : cli::commands())
        EXPECT_TRUE(listed(c.name)) << c.name;
    for (const auto& list : {cli::options(), cli::editor_keys()})
        for (const cli::HelpEntry& e : list)
            EXPECT_TRUE(listed(e.names)) << e.names;
    std::istringstream lines(help);
    std::string line;
    while (std::getline(lines, line))
        EXPECT_LE(line.size(), 79u) << line;
}

// The README of the Windows zip (doc/README.txt), held to the same tables: it is read in
// Notepad or a console, by someone who has only it and the program.
std::vector<std::string> readme_lines() {
    std::ifstream in(ZARQUEL_SOURCE_DIR "/doc/README.txt");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::string joined(const std::vector<std::string>& lines, std::size_t first, std::size_t count) {
    std::string text;
    for (std::size_t i = first; i < lines.size() && i < first + count; ++i)
        text += lines[i] + "\n";
    return text;
}

TEST(Readme, SavingLeavingAndStartingComeFirst) {
    const std::vector<std::string> lines = readme_lines();
    ASSERT_GT(lines.size(), 24u);
    // The save and leave keys as the help names them, in the first lines; how to start
    // the program within the first screen of a console.
    const std::string top = joined(lines, 0, 14), screen = joined(lines, 0, 24);
    for (const cli::HelpEntry& k : cli::editor_keys()) {
        const std::string names = k.names;
        if (names.find("Alt+S") == std::string::npos && names.find("Alt+X") == std::string::npos)
            continue;
        std::size_t at = 0;
        while (at < names.size()) {
            const std::size_t comma = names.find(", ", at);
            const std::string key = names.substr(at, comma - at);
            EXPECT_NE(top.find(key), std::string::npos) << key;
            at = comma == std::string::npos ? names.size() : comma + 2;
        }
    }
    EXPECT_NE(screen.find("zarquel.exe in the game's folder"), std::string::npos) << screen;
    EXPECT_NE(screen.find("double-click"), std::string::npos) << screen;
    EXPECT_NE(screen.find("start it in a console"), std::string::npos) << screen;
}

TEST(Readme, ListsEveryCommandWithItsOperands) {
    const std::string text = joined(readme_lines(), 0, std::string::npos);
    // A synopsis too long for one line goes on under it: its words are read as one run.
    std::string words;
    for (const char ch : text)
        if (ch != ' ' && ch != '\n')
            words += ch;
        else if (!words.empty() && words.back() != ' ')
            words += ' ';
    for (const cli::CommandEntry& c : cli::commands())
        EXPECT_NE(words.find(std::string(" zarquel ") + c.name + " " + c.operands),
                  std::string::npos)
            << c.name;
    EXPECT_NE(text.find("    zarquel /?"), std::string::npos);
}

TEST(Readme, IsPlainTextWithWindowsPaths) {
    for (const std::string& line : readme_lines()) {
        // Short enough for a console of 80 columns, ASCII (the console's code page shows
        // nothing else as it is), no Markdown.
        EXPECT_LE(line.size(), 79u) << line;
        for (const char ch : line)
            EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << line;
        EXPECT_NE(line.rfind("|", 0), 0u) << line;
        for (const char* markup : {"```", "**", "](", "|---", "|-"})
            EXPECT_EQ(line.find(markup), std::string::npos) << line;
        // Paths as Windows writes them, and nothing of the Linux build.
        for (const char* foreign :
             {"ARENA2/", ":/", "~/", "make ", "apt-get", "man zarquel", "build/"})
            EXPECT_EQ(line.find(foreign), std::string::npos) << line;
    }
}

} // namespace

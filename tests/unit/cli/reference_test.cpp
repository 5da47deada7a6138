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
    const std::string head = "\n.B zarquel " + name + "\n";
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

} // namespace

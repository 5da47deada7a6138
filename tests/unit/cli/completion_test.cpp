// The shells' completions against the program's tables: the same commands in the same
// order, and the same fields of set, so that neither can drift from the other.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/reference.h"
#include "interchange/field_values.h"

namespace {

std::string script(const char* name) {
    std::ifstream in(std::string(ZARQUEL_SOURCE_DIR "/completions/") + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The words of the script's line that starts with `head` (a shell list in quotes or in
// parentheses), without its closing quote or parenthesis.
std::vector<std::string> list_after(const std::string& text, const std::string& head) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(head, 0) != 0) continue;
        std::string body = line.substr(head.size());
        if (!body.empty() && (body.back() == '"' || body.back() == ')')) body.pop_back();
        std::istringstream words(body);
        std::vector<std::string> out;
        for (std::string word; words >> word;)
            out.push_back(word);
        return out;
    }
    return {"(no line " + head + ")"};
}

std::vector<std::string> commands() {
    std::vector<std::string> out;
    for (const cli::CommandEntry& c : cli::commands())
        out.emplace_back(c.name);
    return out;
}

std::vector<std::string> fields() {
    std::vector<std::string> out;
    for (int field = 0; field < RECORD_FIELDS; ++field)
        out.push_back(edit_field_name(field) + "=");
    return out;
}

TEST(Completion, BashOffersTheProgramsCommandsAndFields) {
    const std::string bash = script("bash/zarquel");
    ASSERT_FALSE(bash.empty());
    EXPECT_EQ(list_after(bash, "_zarquel_commands=\""), commands());
    EXPECT_EQ(list_after(bash, "_zarquel_fields=\""), fields());
}

TEST(Completion, ZshOffersTheProgramsCommandsAndFields) {
    const std::string zsh = script("zsh/_zarquel");
    ASSERT_FALSE(zsh.empty());
    EXPECT_EQ(zsh.rfind("#compdef zarquel\n", 0), 0u);
    EXPECT_EQ(list_after(zsh, "  commands=("), commands());
    EXPECT_EQ(list_after(zsh, "  fields=("), fields());
}

// Every option of the help's table, each of its spellings ("-o, --output=FILE" is -o and
// --output), stands in both scripts.
TEST(Completion, BothScriptsOfferEveryOption) {
    const std::string scripts[] = {script("bash/zarquel"), script("zsh/_zarquel")};
    for (const cli::HelpEntry& option : cli::options()) {
        std::istringstream spellings(option.names);
        for (std::string spelling; std::getline(spellings, spelling, ',');) {
            spelling.erase(0, spelling.find_first_not_of(' '));
            spelling = spelling.substr(0, spelling.find('='));
            for (const std::string& text : scripts)
                EXPECT_NE(text.find(spelling), std::string::npos) << spelling;
        }
    }
}

} // namespace

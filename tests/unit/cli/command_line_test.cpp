// The command line's own words: which options take the next word as their value, as
// Windows asks before it reads "/?" as the help.
#include <gtest/gtest.h>

#include "cli/cli.h"

namespace {

TEST(CommandLine, OptionsThatTakeTheNextWordAreTheOnesWithAValue) {
    const struct {
        const char* word;
        bool takes;
    } cases[] = {
        // Letters, alone or ending a cluster.
        {"-o", true},
        {"-L", true},
        {"-ho", true},
        {"-oh", false}, // "h" is the value of -o
        {"-h", false},
        {"-V", false},
        // Long options and their abbreviations of three letters or more.
        {"--output", true},
        {"--out", true},
        {"--ou", false},
        {"--label", true},
        {"--name", true},
        {"--magic-type", true},
        {"--magic", true},
        {"--palette", true},
        {"--pal", true},
        {"--output=x", false}, // the value is in the word
        {"--outputs", false},
        {"--ours", false},
        {"--dry-run", false},
        {"--resize-terminal", false},
        {"--help", false},
        // Words that are no option.
        {"--", false},
        {"-", false},
        {"", false},
        {"/?", false},
        {"o", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(option_takes_next_word(c.word), c.takes) << c.word;
}

} // namespace

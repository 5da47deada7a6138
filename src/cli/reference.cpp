// The commands, the options and the editor's keys, and the help printed from them.
#include <cstdio>
#include <cstring>

#include "cli/reference.h"

namespace cli {

namespace {

// Builds the text of --help from three constant tables and prints it, or the version, on standard
// output. The tables are reached through accessors that return spans over them, so a row added to
// one turns up in the help without a count to adjust. help_text walks the command table twice,
// once through synopsis for the usage lines and once through entry for the descriptions, then
// sends the keys and options through entry too. Rows are printed in table order, and the two
// helpers share one line width. Nothing here changes after start-up, so the calls need no order.
const CommandEntry command_table[] = {
    {"export", "[MAGIC.DEF] [-o OUT.json]", Options::output, run_export,
     "write the records as Daggerfall Unity's MagicItemTemplates JSON, to standard output "
     "unless -o names a file"},
    {"import", "IN.json [-o MAGIC.DEF]", Options::output, run_import,
     "write a MAGIC.DEF from such JSON (IN.json - reads standard input), to "
     "ARENA2/MAGIC.DEF unless -o names a file; nothing is written when a value does not "
     "fit, and the refusal names the record and the field; a file it replaces is kept as "
     "FILE.bak (and the first time as FILE.orig, which stays), and it says so; a MAGIC.DEF "
     "in place of the JSON is refused"},
    {"show", "[MAGIC.DEF]", Options::plain, run_show,
     "list every record, its values named as the editor names them and the stored codes "
     "beside them (for reading, grep and git diff)"},
    {"check", "[MAGIC.DEF]", Options::plain, run_check,
     "list what a loader would meet or silently keep: a count the size does not match, "
     "bytes after the last record, codes the tables do not know, names without a NUL"},
    {"diff", "A B", Options::plain, run_diff,
     "list how B differs from A, record by record and field by field"},
    {"merge", "BASE OURS THEIRS [MOD ...] [-o OUT] [--ours | --theirs] [--append] [-L NAME]",
     Options::merge, run_merge,
     "merge the changes OURS, THEIRS and any more mods made to BASE, in that load order, "
     "field by field, into OUT (OURS unless -o names a file); conflicts keep the earlier "
     "mod's value, or the side --ours or --theirs names, and are listed on standard error, "
     "with the places of regular items and artifacts that change"},
    {"textconv", "FILE", Options::plain, run_textconv,
     "the listing git's diff shows of a file: records without positions, and a file that "
     "does not load as its reason and its bytes"},
    {"set", "[FILE] [SELECTION...] FIELD=VALUE... [-o OUT] [--dry-run]", Options::set, run_set,
     "set fields of the records selected (numbers 3, ranges 3-9, --name, --magic-type, "
     "each narrowing the others; none selects all) in FILE (a MAGIC.DEF as above) to values "
     "the editor's form would take, and write it back in its form as the editor saves, or "
     "to -o; one line a changed record, as diff shows it; status 1 when no record matches "
     "or a value is refused"},
};

// A summary split over several literals is joined by the compiler with nothing between the pieces,
// so each piece but the last has to end in its own blank, or two words run together.
const HelpEntry option_table[] = {
    {"-o, --output=FILE",
     "where export, import, merge or set writes; - is standard output. A file that exists is "
     "replaced as the editor saves its own."},
    {"--ours, --theirs", "merge: settle every conflict with that side's value"},
    {"--append", "merge: put the records a mod adds after the last record"},
    {"-L, --label=NAME",
     "merge: the name messages give the next mod in place of its file's (git's %P)"},
    {"--name=PATTERN", "set: the records whose name is PATTERN, * and ? and [...] as in the shell"},
    {"--magic-type=TYPE", "set: the records of that magic type (Regular, Artifact, Ext Artifact)"},
    {"--dry-run", "set: print the lines of the changes and write nothing"},
    {"--palette=WHICH",
     "the editor: pc (the default) shows the PC's own colours wherever the terminal can "
     "show any colour or 256; terminal keeps the terminal's own sixteen, its theme (as "
     "ZARQUEL_PALETTE=terminal does)"},
    {"--resize-terminal",
     "the editor: ask a terminal smaller than 80x50 to grow to it, and back at the end "
     "(xterm and VTE terminals do); without it the terminal keeps its size"},
    {"-h, --help", "show this help and end"},
    {"-V, --version", "show the version and end"},
};

// PgUp, PgDn, Home and End have a second row further down because they move within a list while
// one is open.
const HelpEntry key_table[] = {
    {"Alt+X, Ctrl+Q",
     "leave at once; unsaved changes are lost, nothing is asked. A message, an open "
     "drop-down list or the list of records closes first (Escape or a button), the "
     "enchantment picker by Ok or Cancel"},
    {"Alt+S, Ctrl+S", "save the file"},
    {"PgUp", "the next record (after the last comes the first)"},
    {"PgDn", "the previous record (before the first comes the last)"},
    {"Home", "the first record"},
    {"End", "the last record"},
    {"Ctrl+G", "go to a record: the list of all, found by typing its name"},
    {"Ctrl+Z", "bring back the record deleted last, at its place"},
    {"Tab", "move the focus on: the buttons, the fields, the Change buttons"},
    {"Shift+Tab", "move the focus back"},
    {"Enter", "press the focused button; open the focused drop-down list; choose in a list"},
    {"Up, Down, PgUp, PgDn, Home, End", "move in an open list"},
    {"letters, digits, signs, the blank",
     "in a list that has the focus: find the next entry that starts with what was typed"},
    {"Escape", "close a drop-down list without choosing; leave a text field; close a message"},
    {"Left, Right, Backspace, Del", "edit in a text field"},
};

// The last column a line may fill: the tests below use >, so a line of exactly 79 stands. Widths
// are counted in bytes, so a character of several bytes in a table would wrap early.
constexpr std::size_t kHelpWidth = 79;

// `names` and `summary` as a list entry: the names two spaces in, the summary from
// column `indent` on, wrapped at words; names too long for the column take a line of
// their own.
std::string entry(const std::string& names, const char* summary, const std::size_t indent) {
    std::string out = "  " + names;
    // One blank at least must separate names from summary, which leaves room for indent - 3
    // characters of names. With indent 10, "import" makes 8 and is padded by 2; "textconv" makes
    // 10, 10 + 1 > 10, and the summary starts on the next line. The test also keeps the
    // subtraction below from wrapping around.
    if (out.size() + 1 > indent)
        out += "\n" + std::string(indent, ' ');
    else
        out += std::string(indent - out.size(), ' ');
    // Both branches end at this column. It follows the current line alone, since the length of out
    // also counts earlier lines.
    std::size_t column = indent;
    // The first word is placed as it is: it needs no blank before it, and wrapping it would leave
    // an empty line.
    bool first = true;
    for (const char* word = summary; *word;) {
        const std::size_t length = std::strcspn(word, " ");
        // The 1 is the blank before the word. From column 72 a word of 6 ends at 79 and stays; one
        // of 7 would end at 80 and moves down. A word wider than the whole column is not split and
        // runs over.
        if (!first && column + 1 + length > kHelpWidth) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (!first) {
            out += ' ';
            ++column;
        }
        out.append(word, length);
        column += length;
        first = false;
        word += length;
        // A run of blanks counts as one separator, and blanks at the end of a summary finish the
        // loop without adding anything.
        word += std::strspn(word, " ");
    }
    return out + "\n";
}

// A command's synopsis, wrapped before a bracketed group where it would run past the
// help's width, the rest in line under the first operand.
std::string synopsis(const CommandEntry& c) {
    // The seven blanks are as wide as "Usage: ", so the program's name lines up with the editor's
    // line above.
    const std::string head = std::string("       zarquel ") + c.name + " ";
    const std::string operands = c.operands;
    std::string out = head;
    std::size_t column = head.size();
    for (std::size_t at = 0; at < operands.size();) {
        // The search starts past the group's own leading blank; from at itself it would find the
        // same place again and never move on. A group runs up to the next " [", so in set's
        // operands FIELD=VALUE... stays with [SELECTION...] before it.
        std::size_t next = operands.find(" [", at + 1);
        if (next == std::string::npos) next = operands.size();
        const std::string group = operands.substr(at, next - at);
        // For merge the head is 21 wide and the groups bring the column to 37, 47, 56 and 76; "
        // [--append]" would make 87, so it opens a second line.
        if (at > 0 && column + group.size() > kHelpWidth) {
            // One blank fewer than the head, because the group brings its own: its bracket then
            // stands right under the first operand.
            out += "\n" + std::string(head.size() - 1, ' ');
            column = head.size() - 1;
        }
        out += group;
        column += group.size();
        at = next;
    }
    return out + "\n";
}

} // namespace

// This goes after "Usage: zarquel " without wrapping, so more than 64 characters would overrun the
// help's width.
const char* editor_operands() {
    return "[--palette=WHICH] [--resize-terminal] [PATH]";
}

std::span<const CommandEntry> commands() {
    return command_table;
}

std::span<const HelpEntry> options() {
    return option_table;
}

std::span<const HelpEntry> editor_keys() {
    return key_table;
}

std::string help_text() {
    std::string out = std::string("Usage: zarquel ") + editor_operands() + "\n";
    for (const CommandEntry& c : commands())
        out += synopsis(c);
    out += "       zarquel --help | --version\n"
           "\n"
           "Zarquel edits MAGIC.DEF, the magic item definitions of the game Daggerfall.\n"
           "\n"
           "Without a command it opens the editor on ARENA2/MAGIC.DEF under the current\n"
           "directory. PATH names a game directory (the one holding ARENA2), a MAGIC.DEF\n"
           "itself or the engine's MagicItemTemplates JSON, which is saved back as JSON.\n"
           "The log, zarquel.log, is written in the current directory.\n"
           "\n"
           "Keys of the editor:\n";
    // Column 17 leaves 14 characters for the keys; longer rows, such as the one for moving in an
    // open list, put their summary on the next line.
    for (const HelpEntry& k : editor_keys())
        out += entry(k.names, k.summary, 17);
    out += "\n"
           "Commands (MAGIC.DEF is ARENA2/MAGIC.DEF under the current directory when it is\n"
           "not given; a game directory may be named instead of the file, - reads standard\n"
           "input):\n";
    for (const CommandEntry& c : commands())
        out += entry(c.name, c.summary, 10);
    out += "\n"
           "Every command that reads a table takes a MAGIC.DEF or its MagicItemTemplates\n"
           "JSON, told apart by content, except import, which takes the JSON alone.\n"
           "\n"
           "Options:\n";
    // Column 21 takes names of up to 18 characters; "-o, --output=FILE" has 17.
    for (const HelpEntry& o : options())
        out += entry(o.names, o.summary, 21);
    out += "\n"
           "An import of an export gives the file back byte for byte, except the bytes\n"
           "behind a name's NUL, which the JSON cannot carry: they come back as zeros.\n"
           "\n"
           "Exit status: the editor ends with 1 after a normal run and with 0 when the file\n"
           "could not be loaded. The commands end with 0 on success and 1 on failure;\n"
           "check with 0 when the file is clean, 1 when it found problems and 2 when the\n"
           "file cannot be loaded; diff with 0 when the tables are the same, 1 when they\n"
           "differ; merge with 0 when it merged cleanly, 1 when it left conflicts; both\n"
           "with 2 on trouble. A usage error ends with 2. The manual page, zarquel(1),\n"
           "says more of every key and command.\n";
    return out;
}

int print_help() {
    const std::string text = help_text();
    // Written as plain text, not as a format: the option table contains a percent sign (%P) that
    // printf would take for a conversion.
    std::fputs(text.c_str(), stdout);
    // Output may still sit in the stream's buffer, so the flush is what brings out a full disk or
    // a closed pipe in time for the exit status.
    return std::fflush(stdout) == 0 ? kSuccess : kFailure;
}

int print_version(const char* version) {
    std::printf("%s\n", version);
    return std::fflush(stdout) == 0 ? kSuccess : kFailure;
}

} // namespace cli

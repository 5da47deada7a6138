// What the command line's subcommands share: their options, their messages, and the
// files they read and write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "interchange/table_file.h"

namespace cli {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;
// check's, diff's and merge's status for a file that does not load, and for other trouble
constexpr int kTrouble = 2;

// The options a command takes beside --help.
enum class Options {
    top,    // the program's own: --version, --palette, --resize-terminal
    plain,  // none
    output, // -o FILE
    merge,  // -o FILE, --ours, --theirs, --append, -L NAME
    set,    // -o FILE, --name PATTERN, --magic-type TYPE, --dry-run
};

struct Arguments {
    std::vector<std::string> operands;
    std::string output;
    bool has_output = false;
    bool help = false;
    bool version = false;
    bool ours = false;
    bool theirs = false;
    bool append = false;
    std::vector<std::string> labels; // -L: the names messages give the mods, in order
    // set's selections, each as given, and its --dry-run
    std::vector<std::string> names;
    std::vector<std::string> magic_types;
    bool dry_run = false;
    // The editor's display: --palette and --resize-terminal.
    std::string palette;
    bool resize_terminal = false;
};

// The game's file under its root directory, spelled as the game ships it; a name in
// other case is found all the same.
extern const char* const game_file;

// One line on standard error. Its values were quoted where it was put together (cut when
// long); nothing in it reaches the terminal as a control character either way.
void say(const std::string& line);
// One line on standard error and the hint; the status of a usage error.
int usage_error(const std::string& command, const std::string& message);
// "command: name: reason" on standard error; returns `status`.
int failure(const std::string& command, const std::string& name, const std::string& reason,
            int status = kFailure);
// One line on standard error that needs no file name of its own; returns `status`.
int complaint(const std::string& command, const std::string& text, int status = kFailure);

// The operands a command takes: `names` must be there, and up to `optional` more may
// follow. -1 when they are, else the status of the usage error, which names the first
// operand missing or quotes the first one too many.
int need_operands(const std::string& command, const Arguments& args,
                  const std::vector<const char*>& names, std::size_t optional = 0);

// The table a command reads: the file named, the game's file under a directory named, or
// the game's file under the current directory; and the name a message gives it.
struct Input {
    std::string path; // as the editor's files are named
    std::string name;
};
Input magicdef_input(const std::string& operand);
// The same for an operand whose host file was looked at already: a directory or not.
Input magicdef_input(const std::string& operand, bool directory);

// Loads the table `operand` names (in the forms taken; a JSON named as the file it is).
// Returns -1 when it loaded, otherwise the status to end with, after a line that names the
// file and the reason.
int load_operand(const std::string& command, const std::string& operand, int failure_status,
                 Input& input, MagicDefFile& file, FormsTaken forms = FormsTaken::either);
// The line of a table that did not load: its name, with the place where a JSON was
// refused ("mod.json:5:1"), and the reason; returns `status`.
int load_failure(const std::string& command, const std::string& name, const MagicDefFile& file,
                 const std::string& reason, int status);

// After a save that replaced `shown`: where the old file was kept, or that none was, on
// standard error ("command: replaced F, the old file kept as F.bak and F.orig").
void say_backups(const std::string& command, const std::string& shown, const MagicDefBackups& kept);
// After a table was written anew: what of the file `name` names it does not hold (as
// rewrite_loss says it), on standard error ("command: F: not in the result: ..."); nothing
// when `loss` is empty.
void say_left_out(const std::string& command, const std::string& name, const std::string& loss);

bool write_stdout(const std::string& text, std::string& reason);
bool write_stdout(const void* bytes, std::size_t size, std::string& reason);
// The host file an output the user names is: that very name, none matched without regard
// to case (an input is found so; an output is the name written).
std::string output_path(const std::string& target);
// Whether two host names are one file (a link, another spelling, a second hard link).
bool same_file(const std::string& host_a, const std::string& host_b);
// The output whose host file is `output_host`, shown as `shown`, is refused when it is the
// file `input` was read from: -1 when it is not, else the status, after the line that
// says so.
int refuse_output_onto_input(const std::string& command, const std::string& output_host,
                             const std::string& shown, const Input& input);
// Writes `bytes` to `target` ("-" standard output), named as output_path names it, as
// the editor saves its file: a file is replaced only by a complete new one.
bool write_output(const std::string& target, const void* bytes, std::size_t size,
                  std::string& reason);

// The bytes a command writes of a table it made: `table` in `form`, a JSON laid out as
// `layout` was, once they are known to load again as the same table. False, with the
// reason ("the result would not load: ..."), when they would not.
bool result_bytes(const MAGICDEF_TYPE& table, TableForm form, const TableLayout& layout,
                  std::vector<uint8_t>& bytes, std::string& reason);

// The help on standard output; the version text given.
int print_help();
int print_version(const char* version);

// The commands on one table.
int run_export(const std::string& command, const Arguments& args);
int run_import(const std::string& command, const Arguments& args);
int run_show(const std::string& command, const Arguments& args);
int run_check(const std::string& command, const Arguments& args);
// Two tables side by side, and the listing git's diff shows.
int run_diff(const std::string& command, const Arguments& args);
int run_merge(const std::string& command, const Arguments& args);
int run_textconv(const std::string& command, const Arguments& args);
// Fields of the records selected set to the values given.
int run_set(const std::string& command, const Arguments& args);

} // namespace cli

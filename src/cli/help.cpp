// The program's help and version texts.
#include <cstdio>

#include "cli/command.h"

namespace cli {

// Holds the help as one string and prints it, or the version, to standard output, with a flush
// deciding the exit status. The adjacent literals are joined by the compiler, so each needs its
// own \n and a comma between them would break the definition. The text repeats facts that other
// code decides and has to change with them: check's statuses 0, 1 and 2 are kSuccess, kFailure and
// kTrouble, a usage error's 2 is kUsage, import without -o writes to game_file, and export without
// it writes to "-".
const char* const usage_text =
    "Usage: zarquel [PATH]\n"
    "       zarquel export [MAGIC.DEF] [-o OUT.json]\n"
    "       zarquel import IN.json [-o MAGIC.DEF]\n"
    "       zarquel show [MAGIC.DEF]\n"
    "       zarquel check [MAGIC.DEF]\n"
    "       zarquel diff A B\n"
    "       zarquel merge BASE OURS THEIRS [-o OUT] [--ours | --theirs]\n"
    "       zarquel textconv FILE\n"
    "       zarquel --help | --version\n"
    "\n"
    "Zarquel edits MAGIC.DEF, the magic item definitions of the game Daggerfall.\n"
    "\n"
    "Without a command it opens the editor on ARENA2/MAGIC.DEF under the current\n"
    "directory. PATH names a game directory (the one holding ARENA2) or a MAGIC.DEF\n"
    "itself. The log, zarquel.log, is written in the current directory.\n"
    "\n"
    "Keys of the editor (the manual page has them all):\n"
    "  Alt+X, Ctrl+Q  leave at once; unsaved changes are lost, nothing is asked. A\n"
    "                 message, an open drop-down list or the list of records closes\n"
    "                 first (Escape or a button), the enchantment picker by Ok or\n"
    "                 Cancel\n"
    "  Alt+S, Ctrl+S  save the file\n"
    "  PgUp, PgDn     the next and the previous record; Home, End the first, the last\n"
    "  Ctrl+G         go to a record: the list of all, found by typing its name\n"
    "  Ctrl+Z         bring back the record deleted last, at its place\n"
    "\n"
    "Commands (MAGIC.DEF is ARENA2/MAGIC.DEF under the current directory when it is\n"
    "not given; a game directory may be named instead of the file, - reads standard\n"
    "input):\n"
    "  export  write the records as Daggerfall Unity's MagicItemTemplates JSON, to\n"
    "          standard output unless -o names a file\n"
    "  import  write a MAGIC.DEF from such JSON (IN.json - reads standard input), to\n"
    "          ARENA2/MAGIC.DEF unless -o names a file; nothing is written when a\n"
    "          value does not fit, and the refusal names the record and the field;\n"
    "          a file it replaces is kept as FILE.bak (and the first time as\n"
    "          FILE.orig, which stays), and it says so; a MAGIC.DEF in place of\n"
    "          the JSON is refused\n"
    "  show    list every record, its values named as the editor names them and the\n"
    "          stored codes beside them (for reading, grep and git diff)\n"
    "  check   list what a loader would meet or silently keep: a count the size does\n"
    "          not match, bytes after the last record, codes the tables do not know,\n"
    "          names without a NUL\n"
    "  diff    list how B differs from A, record by record and field by field\n"
    "  merge   merge the changes OURS and THEIRS made to BASE, field by field, into\n"
    "          OUT (OURS unless -o names a file); conflicts keep ours' value, or the\n"
    "          side --ours or --theirs names, and are listed on standard error\n"
    "  textconv\n"
    "          the listing git's diff shows of a file: records without positions,\n"
    "          and a file that does not load as its reason and its bytes\n"
    "\n"
    "Every command that reads a table takes a MAGIC.DEF or its MagicItemTemplates\n"
    "JSON, told apart by content, except import, which takes the JSON alone.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE  where export, import or merge writes; - is standard\n"
    "                     output. A file that exists is replaced as the editor saves\n"
    "                     its own.\n"
    "      --ours, --theirs\n"
    "                     merge: settle every conflict with that side's value\n"
    "  -h, --help         show this help and end\n"
    "  -V, --version      show the version and end\n"
    "\n"
    "An import of an export gives the file back byte for byte, except the bytes\n"
    "behind a name's NUL, which the JSON cannot carry: they come back as zeros.\n"
    "\n"
    "Exit status: the editor ends with 1 after a normal run and with 0 when the file\n"
    "could not be loaded. The commands end with 0 on success and 1 on failure;\n"
    "check with 0 when the file is clean, 1 when it found problems and 2 when the\n"
    "file cannot be loaded; diff with 0 when the tables are the same, 1 when they\n"
    "differ; merge with 0 when it merged cleanly, 1 when it left conflicts; both\n"
    "with 2 on trouble. A usage error ends with 2.\n";

// Returns kSuccess or kFailure as an exit status. Unlike write_stdout it gives no reason, so the
// status is the only sign of failure it hands back.
int print_help() {
    // fputs writes the text as it stands: a percent sign added to the help needs no doubling, and
    // no newline is appended, which is why the last literal ends with its own.
    std::fputs(usage_text, stdout);
    // The text may still be in the stdio buffer at this point. Flushing here lets an error such as
    // a full disk turn the status into 1, where a flush at program exit would come too late to
    // change it.
    return std::fflush(stdout) == 0 ? kSuccess : kFailure;
}

// `version` must be a valid string ending in a NUL, since it goes straight to printf without a
// check for null.
int print_version(const char* version) {
    // Passed as an argument and not as the format, so a percent sign in the version prints as
    // itself. The newline is added here, so the caller's text should not bring one.
    std::printf("%s\n", version);
    // Flushed for the same reason as the help: a script that reads the version from a pipe or a
    // file can then tell from the status that the flush failed.
    return std::fflush(stdout) == 0 ? kSuccess : kFailure;
}

} // namespace cli

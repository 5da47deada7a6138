// The commands, their options and the editor's keys, each written once: the command table
// runs the commands, --help is printed from these tables, and the manual page's sections
// are held to them by a test.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "cli/command.h"

namespace cli {

struct CommandEntry {
    const char* name;     // as typed: "export"
    const char* operands; // the synopsis after the name: "[MAGIC.DEF] [-o OUT.json]"
    Options options;
    int (*run)(const std::string& command, const Arguments& args);
    const char* summary; // what --help says of it
};

// A line of the help's lists: the names as the manual page's tag gives them ("Alt+X,
// Ctrl+Q", "-o, --output=FILE") and what it does.
struct HelpEntry {
    const char* names;
    const char* summary;
};

// The editor's synopsis after the program's name: its options and its PATH.
const char* editor_operands();
std::span<const CommandEntry> commands();
std::span<const HelpEntry> options();
std::span<const HelpEntry> editor_keys();

// The whole of --help.
std::string help_text();

} // namespace cli

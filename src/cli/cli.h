// The program's command line: the editor (with an optional game directory or file), the
// commands export, import, show, check, textconv, diff and merge, --help and --version.
#pragma once

#include <string>

// Starts the editor on the game's file under the current directory (null) or on the file
// named, and returns its exit status. The program above the command line gives it; the
// command line knows nothing else of the editor.
using EditorStart = int (*)(const char* path);

// Runs the command line; `version` is what --version prints. Returns the exit status.
int zarquel_command_line(int argc, char** argv, const char* version, EditorStart start_editor);

// Whether a word of the command line is an option that takes the next word as its value:
// a letter that takes one (-o), alone or ending a cluster of letters, or a long option
// that takes one (--output) or an abbreviation of it of three letters or more (--out).
// On Windows "/?" there is a value, not the help.
bool option_takes_next_word(const std::string& word);

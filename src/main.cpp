// Zarquel: the editor of the game's magic item definitions. Started without arguments
// from the game's root directory it opens the game's file there; the command line can
// name another place, or turn the file into text and back. The editor and the command
// line meet only here.
#include "cli/cli.h"
#include "editor/zarquel.h"

namespace {

int open_editor(const char* path) {
    return zarquel_main(path);
}

} // namespace

int main(int argc, char** argv) {
    return zarquel_command_line(argc, argv, zarquel_title, open_editor);
}

// Zarquel: the editor of the game's magic item definitions. Started without arguments
// from the game's root directory it opens the game's file there; the command line can
// name another place, or turn the file into text and back.
#include "zarquel/interchange.h"

int main(int argc, char** argv) {
    return zarquel_command_line(argc, argv);
}

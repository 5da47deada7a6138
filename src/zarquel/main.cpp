// Zarquel: the editor of the game's magic item definitions, started from the game's
// root directory without arguments.
#include "zarquel/zarquel.h"

int main() {
    return zarquel_main();
}

// Prints the names of the enchantment picker's entries, one a line: every row of the
// enchantment table in table order, then "<none>". The terminal benchmark hands them to
// the list programs it compares the editor with.
#include <cstdio>

#include "dagfile/dagfile.h"

int main() {
    for (int i = 0; enchant_types[i].type != -1 || enchant_types[i].subtype != -1; ++i) {
        std::printf("%s\n", enchant_types[i].name);
    }
    std::printf("<none>\n");
    return 0;
}

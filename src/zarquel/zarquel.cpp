// Placeholder entry until the editor lands.
#include <cstdio>

int main() {
    std::puts("Zarquel v0.0b: the editor is not built yet.");
    return 1;
}

// The file a user of this build reads first, as the program's reports name it: README.md
// beside the sources and the packages, README.txt in the Windows zip (doc/README.txt).
#pragma once

#ifdef _WIN32
#define ZQ_README "README.txt"
#else
#define ZQ_README "README.md"
#endif

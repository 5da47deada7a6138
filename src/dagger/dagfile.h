// The game-data module: the magic definition file, the reference tables, the save-game
// record file and the text resource file.
#pragma once

#include "genutil.h"

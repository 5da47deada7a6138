// The game-data module: the magic definition file, the reference tables, the save-game
// record file and the text resource file. Callers include this header only.
#pragma once

#include "genutil.h"

#include "df_error.h"
#include "df_tables.h"
#include "magicdef.h"
#include "savegame.h"
#include "textrsc.h"

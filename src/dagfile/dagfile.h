// The game-data module: the magic definition file, the reference tables, the save-game
// record file and the text resource file. Callers include this header only.
#pragma once

#include "foundation/genutil.h"

#include "dagfile/df_error.h"
#include "dagfile/df_names.h"
#include "dagfile/df_tables.h"
#include "dagfile/known_file.h"
#include "dagfile/magicdef.h"
#include "dagfile/magicdef_fields.h"
#include "dagfile/savegame.h"
#include "dagfile/textrsc.h"

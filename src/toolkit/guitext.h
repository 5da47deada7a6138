// The text-mode widget classes: they paint the logic classes into the text screen.
#pragma once

#include "toolkit/base/guitxasm.h"
#include "toolkit/base/screen.h"
#include "toolkit/gui_gen.h"
// Each widget's text class has a header of its own beside its logic class's, gathered here.
#include "toolkit/dialogs/dialogs_text.h"
#include "toolkit/dialogs/filedialog_text.h"
#include "toolkit/widgets/button_text.h"
#include "toolkit/widgets/check_text.h"
#include "toolkit/widgets/draglist_text.h"
#include "toolkit/widgets/label_text.h"
#include "toolkit/widgets/listbox_text.h"
#include "toolkit/widgets/scroll_text.h"
#include "toolkit/widgets/textbox_text.h"
#include "toolkit/widgets/textfield_text.h"
#include "toolkit/widgets/window_text.h"

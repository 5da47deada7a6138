// The text-mode widget classes: they paint the logic classes into the text screen.
#pragma once

#include "toolkit/base/guitxasm.h"
#include "toolkit/base/screen.h"
#include "toolkit/gui_gen.h"
// Each widget's text class has a header of its own, gathered here.
#include "toolkit/dialogs/dialogs.h"
#include "toolkit/dialogs/filedialog.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/check.h"
#include "toolkit/widgets/draglist.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/listbox.h"
#include "toolkit/widgets/scroll.h"
#include "toolkit/widgets/textbox.h"
#include "toolkit/widgets/textfield.h"
#include "toolkit/widgets/window.h"

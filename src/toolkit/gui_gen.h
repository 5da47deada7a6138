// The widget logic classes: state, keys and mouse; they paint nothing.
#pragma once

#include "input/keyboard.h"
#include "input/mouse.h"
#include "toolkit/base/gui_base.h"
// Each widget's logic class has a header of its own, gathered here.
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

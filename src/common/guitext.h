// The text-mode widget classes: they paint the logic classes into the text screen.
#pragma once

#include "gui_gen.h"
#include "guitxasm.h"
#include "screen.h"
// Each widget's text class has a header of its own, gathered here.
#include "button.h"
#include "check.h"
#include "dialogs.h"
#include "draglist.h"
#include "filedialog.h"
#include "label.h"
#include "listbox.h"
#include "scroll.h"
#include "textbox.h"
#include "textfield.h"
#include "window.h"

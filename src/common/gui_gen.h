// The widget logic classes: state, keys and mouse; they paint nothing.
#pragma once

#include "gui_base.h"
#include "keyboard.h"
#include "mouse.h"
// Each widget's logic class has a header of its own, gathered here.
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

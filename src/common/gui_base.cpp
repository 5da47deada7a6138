/*
 * Gives the global Max_Double_Click_Time its storage and starting value, 15.
 */
#include "gui_base.h"

int16_t Max_Double_Click_Time = 15;

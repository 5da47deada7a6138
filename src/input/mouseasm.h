// Low-level mouse routines: one or two driver calls each, results in module globals.
#pragma once

#include <cstdint>

extern int16_t MouseInstalled;
extern int16_t MouseHidden;
extern int16_t MouseButtonStatus;
extern int16_t MouseX, MouseY;
extern int16_t ButtonX, ButtonY;

int mouse_init();
void mouse_remove();
void get_mouse_pos();
int get_mouse_event(int button);
void mouse_window(int x1, int y1, int x2, int y2);
void show_mouse();
void hide_mouse();

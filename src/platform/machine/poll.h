// The poll point: every query of the keyboard or the mouse comes here first. It shows
// the buffer and takes in what the terminal sent; the backend decides when to wait.
#pragma once

namespace platform {

// Shows the buffer and takes in input. Once a poll finds the program idle (no input
// arrived, none taken since the poll before) the backend may sleep until input or a
// signal comes.
void poll_input();
// Input arrived or was taken: the next poll is busy. The key buffer and the mouse driver
// note every stroke and report they take in or hand out; a program reading keys past the
// BIOS (a keyboard handler's ring) notes each one it takes, so that a backlog does not
// count as idle.
void note_input();

} // namespace platform

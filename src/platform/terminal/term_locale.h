// What the user's locale (and the Linux console) says about the terminal's character set.
#pragma once

namespace platform {

// Whether the character set of the locale the environment names for LC_CTYPE (LC_ALL,
// LC_CTYPE, LANG) is UTF-8: what setlocale(LC_CTYPE, "") and nl_langinfo(CODESET) would
// tell, looked up without changing the program's own locale. A locale named but not
// installed (common in containers) goes by its name: "en_US.UTF-8" is still meant for a
// UTF-8 terminal.
bool locale_uses_utf8();

// Whether `fd` is a Linux console in its Unicode mode (the keyboard's mode, which
// console-setup and systemd set together with the display's). Such a console shows UTF-8
// whatever the locale says, and ignores the line-drawing set.
bool console_in_unicode_mode(int fd);

} // namespace platform

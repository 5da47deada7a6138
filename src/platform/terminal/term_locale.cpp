#include "platform/terminal/term_locale.h"

#include <langinfo.h>
#include <linux/kd.h>
#include <locale.h>
#include <strings.h>
#include <sys/ioctl.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace platform {
namespace {

bool names_utf8(const char* codeset) {
    return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
}

// The name LC_CTYPE takes from the environment, by the order of precedence setlocale
// uses; "C" when none is set.
const char* ctype_name() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return value;
    }
    return "C";
}

// "language_territory.codeset@modifier": the codeset part of a locale's name.
bool name_says_utf8(const char* name) {
    const char* dot = std::strchr(name, '.');
    if (!dot) return false;
    char codeset[32] = {};
    const std::size_t length = std::strcspn(dot + 1, "@");
    if (length >= sizeof codeset) return false;
    std::memcpy(codeset, dot + 1, length);
    return names_utf8(codeset);
}

} // namespace

bool locale_uses_utf8() {
    // A locale object of its own: the program's locale (and with it every conversion the
    // program does) stays "C".
    if (const locale_t ctype = ::newlocale(LC_CTYPE_MASK, "", locale_t(0))) {
        const bool utf8 = names_utf8(::nl_langinfo_l(CODESET, ctype));
        ::freelocale(ctype);
        return utf8;
    }
    return name_says_utf8(ctype_name());
}

bool console_in_unicode_mode(int fd) {
    int mode = 0;
    return ::ioctl(fd, KDGKBMODE, &mode) == 0 && mode == K_UNICODE;
}

} // namespace platform

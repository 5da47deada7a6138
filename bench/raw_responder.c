/* The least a terminal program can do for a key: raw mode, one blocking read, one short
 * reply (a counter, so that the screen changes). The terminal benchmark builds it and
 * compares the editor's CPU time and system calls per key with it. Ctrl+C (raw mode
 * delivers it as byte 3), the end of input or a signal ends it. */
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static int write_all(const char* text, size_t length) {
    while (length > 0) {
        ssize_t done = write(STDOUT_FILENO, text, length);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return -1;
        text += done;
        length -= (size_t)done;
    }
    return 0;
}

int main(void) {
    struct termios saved;
    if (tcgetattr(STDIN_FILENO, &saved) != 0) {
        perror("raw_responder: tcgetattr");
        return 1;
    }
    struct termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);

    static const char ready[] = "\x1b[H\x1b[2Jraw responder ready\r\n";
    int status = write_all(ready, sizeof ready - 1) == 0 ? 0 : 1;
    unsigned long keys = 0;
    char input[256];
    while (status == 0) {
        ssize_t got = read(STDIN_FILENO, input, sizeof input);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || memchr(input, 3, (size_t)got) != NULL) break;
        char reply[32];
        int length = snprintf(reply, sizeof reply, "\r%10lu", ++keys);
        if (length < 0 || (size_t)length >= sizeof reply || write_all(reply, (size_t)length) != 0)
            status = 1;
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return status;
}

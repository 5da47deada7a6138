// Drives a console program from inside its console, for the end-to-end tests under Wine:
//
//   console_driver.exe PORT PROGRAM [ARGUMENTS...]
//
// It marks the console's first screen buffer, starts PROGRAM in the same console, and
// takes commands, one line each, from a test listening on 127.0.0.1:PORT, answering each
// with one line ("ok", or the values asked for; "error ..." when it could not):
//
//   key VK SCAN CHAR STATE    a key pressed and released (input records, as typed)
//   mouse X Y BUTTONS FLAGS   a mouse record
//   screen                    the active buffer: "ROWS", then each row as UTF-8, one line
//   attrs ROW                 that row's attribute bytes, in hexadecimal
//   cursor                    "X Y VISIBLE" of the active buffer, counted from 0
//   first                     "1" while the console's first buffer is the active one
//   inmode                    "BEFORE NOW": the console input's mode before the program
//                             started and now, in hexadecimal
//   keytime VK SCAN CHAR STATE TIMEOUT_MS
//                             the key, then the microseconds until the buffer active
//                             at the key changed ("-1" when it did not)
//   ctrl c|break              a console control event to every program in the console
//                             ("failed CODE" where the console sends none: Wine's sends
//                             no Ctrl+Break)
//   wait TIMEOUT_MS           "EXIT STATUS" once the program ended, or "running"
//   quit                      ends the driver (and the program, if it still runs)
#include <windows.h>
#include <winsock2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kMark = "console-driver: first buffer";

SOCKET peer = INVALID_SOCKET;
std::string pending;

bool read_line(std::string& line) {
    for (;;) {
        const std::size_t end = pending.find('\n');
        if (end != std::string::npos) {
            line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return true;
        }
        char buffer[4096];
        const int n = recv(peer, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        pending.append(buffer, std::size_t(n));
    }
}

void reply(const std::string& text) {
    const std::string line = text + "\n";
    send(peer, line.data(), int(line.size()), 0);
}

HANDLE active_buffer() {
    return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

// A screen buffer's cells, and its size.
bool read_cells(const HANDLE out, std::vector<CHAR_INFO>& cells, COORD& size) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info)) return false;
    size = info.dwSize;
    cells.assign(std::size_t(size.X) * std::size_t(size.Y), CHAR_INFO{});
    SMALL_RECT area = {0, 0, SHORT(size.X - 1), SHORT(size.Y - 1)};
    return ReadConsoleOutputW(out, cells.data(), size, COORD{0, 0}, &area);
}

// The active buffer's cells, and its size.
bool read_cells(std::vector<CHAR_INFO>& cells, COORD& size) {
    const HANDLE out = active_buffer();
    if (out == INVALID_HANDLE_VALUE) return false;
    const bool done = read_cells(out, cells, size);
    CloseHandle(out);
    return done;
}

std::string utf8(const wchar_t* text, int n) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, n, nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text, n, out.data(), bytes, nullptr, nullptr);
    return out;
}

std::string row_text(const std::vector<CHAR_INFO>& cells, COORD size, int row) {
    std::wstring text;
    for (int x = 0; x < size.X; ++x)
        text += cells[std::size_t(row) * size.X + x].Char.UnicodeChar;
    return utf8(text.data(), int(text.size()));
}

bool same_cells(const std::vector<CHAR_INFO>& a, const std::vector<CHAR_INFO>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].Char.UnicodeChar != b[i].Char.UnicodeChar || a[i].Attributes != b[i].Attributes)
            return false;
    return true;
}

bool write_key(const HANDLE input, WORD vk, WORD scan, wchar_t ch, DWORD state) {
    INPUT_RECORD records[2] = {};
    for (int i = 0; i < 2; ++i) {
        records[i].EventType = KEY_EVENT;
        KEY_EVENT_RECORD& k = records[i].Event.KeyEvent;
        k.bKeyDown = i == 0;
        k.wRepeatCount = 1;
        k.wVirtualKeyCode = vk;
        k.wVirtualScanCode = scan;
        k.uChar.UnicodeChar = ch;
        k.dwControlKeyState = state;
    }
    DWORD written = 0;
    return WriteConsoleInputW(input, records, 2, &written) && written == 2;
}

bool write_mouse(const HANDLE input, int x, int y, DWORD buttons, DWORD flags) {
    INPUT_RECORD record{};
    record.EventType = MOUSE_EVENT;
    record.Event.MouseEvent.dwMousePosition = COORD{SHORT(x), SHORT(y)};
    record.Event.MouseEvent.dwButtonState = buttons;
    record.Event.MouseEvent.dwEventFlags = flags;
    DWORD written = 0;
    return WriteConsoleInputW(input, &record, 1, &written) && written == 1;
}

// Marks the first buffer on its top row, so that `first` can tell it from a buffer of the
// program's; what the program prints goes below it.
void mark_first_buffer() {
    const HANDLE out = active_buffer();
    DWORD written = 0;
    WriteConsoleOutputCharacterA(out, kMark, DWORD(std::strlen(kMark)), COORD{0, 0}, &written);
    SetConsoleCursorPosition(out, COORD{0, 1});
    CloseHandle(out);
}

BOOL WINAPI ignore_control(DWORD) {
    return TRUE; // the driver stays; the program decides for itself
}

uint64_t now_us() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return uint64_t(t.QuadPart) * 1000000 / uint64_t(frequency.QuadPart);
}

// About 100 microseconds: Sleep counts in milliseconds, the call under it in 100 ns.
void pause_briefly() {
    using Delay = LONG(WINAPI*)(BOOLEAN, PLARGE_INTEGER);
    static const Delay delay = reinterpret_cast<Delay>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDelayExecution")));
    LARGE_INTEGER interval;
    interval.QuadPart = -1000; // relative to now
    delay(FALSE, &interval);
}

// One argument of a command line as the C library's parser reads it back: quoted, with
// the backslashes before a quote (and before the closing one) doubled.
std::wstring quoted(const std::wstring& argument) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t ch : argument) {
        if (ch == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(ch == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += ch;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

} // namespace

// Wide, so that the program gets its arguments in whatever script they are written.
int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: console_driver PORT PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    SetConsoleCtrlHandler(ignore_control, TRUE);
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 3;
    peer = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(u_short(std::wcstol(argv[1], nullptr, 10)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 4;

    mark_first_buffer();
    const HANDLE input =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode_before = 0;
    GetConsoleMode(input, &mode_before);
    std::wstring command_line;
    for (int i = 2; i < argc; ++i) {
        if (!command_line.empty()) command_line += L' ';
        command_line += quoted(argv[i]);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        reply("error cannot start the program");
        return 5;
    }
    CloseHandle(process.hThread);
    reply("started");

    std::string line;
    while (read_line(line)) {
        char word[32] = {};
        std::sscanf(line.c_str(), "%31s", word);
        const std::string verb = word;
        if (verb == "key") {
            unsigned vk = 0, scan = 0, ch = 0;
            unsigned long state = 0;
            std::sscanf(line.c_str(), "%*s %u %u %u %lu", &vk, &scan, &ch, &state);
            reply(write_key(input, WORD(vk), WORD(scan), wchar_t(ch), DWORD(state))
                      ? "ok"
                      : "error cannot write the key");
        } else if (verb == "mouse") {
            int x = 0, y = 0;
            unsigned long buttons = 0, flags = 0;
            std::sscanf(line.c_str(), "%*s %d %d %lu %lu", &x, &y, &buttons, &flags);
            reply(write_mouse(input, x, y, DWORD(buttons), DWORD(flags))
                      ? "ok"
                      : "error cannot write the mouse record");
        } else if (verb == "screen") {
            std::vector<CHAR_INFO> cells;
            COORD size{};
            if (!read_cells(cells, size)) {
                reply("0");
                continue;
            }
            reply(std::to_string(size.Y));
            for (int r = 0; r < size.Y; ++r)
                reply(row_text(cells, size, r));
        } else if (verb == "attrs") {
            int row = 0;
            std::sscanf(line.c_str(), "%*s %d", &row);
            std::vector<CHAR_INFO> cells;
            COORD size{};
            std::string hex;
            if (read_cells(cells, size) && row >= 0 && row < size.Y) {
                for (int x = 0; x < size.X; ++x) {
                    char two[4];
                    std::snprintf(two, sizeof two, "%02X",
                                  unsigned(cells[std::size_t(row) * size.X + x].Attributes & 0xFF));
                    hex += two;
                }
            }
            reply(hex);
        } else if (verb == "cursor") {
            const HANDLE out = active_buffer();
            CONSOLE_SCREEN_BUFFER_INFO info{};
            CONSOLE_CURSOR_INFO shape{};
            GetConsoleScreenBufferInfo(out, &info);
            GetConsoleCursorInfo(out, &shape);
            CloseHandle(out);
            reply(std::to_string(info.dwCursorPosition.X) + " " +
                  std::to_string(info.dwCursorPosition.Y) + " " + (shape.bVisible ? "1" : "0"));
        } else if (verb == "first") {
            std::vector<CHAR_INFO> cells;
            COORD size{};
            const bool first = read_cells(cells, size) && size.Y > 0 &&
                               row_text(cells, size, 0).rfind(kMark, 0) == 0;
            reply(first ? "1" : "0");
        } else if (verb == "inmode") {
            DWORD now = 0;
            GetConsoleMode(input, &now);
            char modes[32];
            std::snprintf(modes, sizeof modes, "%lX %lX", mode_before, now);
            reply(modes);
        } else if (verb == "keytime") {
            unsigned vk = 0, scan = 0, ch = 0, timeout = 1000;
            unsigned long state = 0;
            std::sscanf(line.c_str(), "%*s %u %u %u %lu %u", &vk, &scan, &ch, &state, &timeout);
            // One handle for the whole wait, and a pause between reads: each read is a
            // request to the console host the program writes to.
            const HANDLE out = active_buffer();
            std::vector<CHAR_INFO> before, now;
            COORD size{};
            std::string answer = "error cannot read the screen";
            if (out != INVALID_HANDLE_VALUE && read_cells(out, before, size)) {
                const uint64_t start = now_us();
                if (write_key(input, WORD(vk), WORD(scan), wchar_t(ch), DWORD(state))) {
                    long long elapsed = -1;
                    while (now_us() - start < uint64_t(timeout) * 1000) {
                        pause_briefly();
                        if (read_cells(out, now, size) && !same_cells(before, now)) {
                            elapsed = (long long)(now_us() - start);
                            break;
                        }
                    }
                    answer = std::to_string(elapsed);
                } else {
                    answer = "error cannot write the key";
                }
            }
            if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
            reply(answer);
        } else if (verb == "ctrl") {
            char which[16] = {};
            std::sscanf(line.c_str(), "%*s %15s", which);
            const DWORD event = std::strcmp(which, "break") == 0 ? CTRL_BREAK_EVENT : CTRL_C_EVENT;
            reply(GenerateConsoleCtrlEvent(event, 0) ? "ok"
                                                     : "failed " + std::to_string(GetLastError()));
        } else if (verb == "wait") {
            unsigned timeout = 0;
            std::sscanf(line.c_str(), "%*s %u", &timeout);
            DWORD code = 0;
            if (WaitForSingleObject(process.hProcess, timeout) == WAIT_OBJECT_0 &&
                GetExitCodeProcess(process.hProcess, &code))
                reply("EXIT " + std::to_string(code));
            else
                reply("running");
        } else if (verb == "quit") {
            reply("ok");
            break;
        } else {
            reply("error unknown command");
        }
    }
    if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 9);
    CloseHandle(process.hProcess);
    closesocket(peer);
    WSACleanup();
    return 0;
}

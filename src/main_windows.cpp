// Zarquel on Windows: the entry of main.cpp, but the command line is taken as Windows
// keeps it, in UTF-16, and handed on in UTF-8, the program's bytes everywhere inside: a
// name in any script (C:\Mods\日本語, D:\Spiel Dateien) reaches the files as it was typed,
// whatever the code page. "/?" asks for the help, as it does of every Windows program.
#include <windows.h>

#include <string>
#include <vector>

#include "cli/cli.h"
#include "editor/zarquel.h"

namespace {

int open_editor(const char* path) {
    return zarquel_main(path);
}

std::string utf8(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return std::string();
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.pop_back(); // the terminating zero the call counts
    return out;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> words;
    words.reserve(std::size_t(argc > 0 ? argc : 0));
    bool operands_only = false; // after "--", every word is an operand
    for (int i = 0; i < argc; ++i) {
        std::string word = utf8(argv[i]);
        // "/?" is no name a file can have; as an option's value or an operand after "--"
        // it is left for the command to refuse.
        if (i > 0 && word == "/?" && !operands_only && !option_takes_next_word(words.back()))
            word = "--help";
        if (i > 0 && word == "--" && !option_takes_next_word(words.back())) operands_only = true;
        words.push_back(std::move(word));
    }
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return zarquel_command_line(argc, pointers.data(), zarquel_title, open_editor);
}

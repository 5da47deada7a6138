// What the commands say on standard error: one line a message, its values quoted, and
// the checks of the operands a command takes.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "foundation/quote.h"
#include "foundation/standard_stream.h"

namespace cli {

// One line on standard error. Its values were quoted where it was put together (cut when
// long); nothing in it reaches the terminal as a control character either way.
void say(const std::string& line) {
    write_standard_stream(stderr, quote_value(line, std::string_view::npos) + "\n");
}

int usage_error(const std::string& command, const std::string& message) {
    say(command + ": " + message);
    say("Try 'zarquel --help' for more information.");
    return kUsage;
}

int failure(const std::string& command, const std::string& name, const std::string& reason,
            const int status) {
    say(command + ": " + quote_path(name) + ": " + reason);
    return status;
}

int need_operands(const std::string& command, const Arguments& args,
                  const std::vector<const char*>& names, const std::size_t optional) {
    const std::size_t most = names.size() + optional;
    if (args.operands.size() > most)
        return usage_error(command,
                           "unexpected argument '" + quote_value(args.operands[most]) + "'");
    if (args.operands.size() < names.size())
        return usage_error(command, std::string("no ") + names[args.operands.size()] + " given");
    // Read once, standard input holds one table: a second "-" would read it empty.
    std::size_t from_stdin = 0;
    for (const std::string& operand : args.operands)
        from_stdin += operand == "-";
    if (from_stdin > 1) return usage_error(command, "standard input ('-') can be named only once");
    return -1;
}

// One line on standard error that needs no file name of its own.
int complaint(const std::string& command, const std::string& text, const int status) {
    say(command + ": " + text);
    return status;
}

} // namespace cli

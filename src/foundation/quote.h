// File names and values as messages quote them. A name or a value comes from outside (a
// path typed or found, a field of a JSON file) and may hold anything: bytes that steer a
// terminal, or a megabyte of text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// About how many characters of a value a message shows; of a file name more, since a
// plain path runs past 40 and its middle matters ("game/ARENA2/ARENA2/MAGIC.DEF"), while
// none is longer than the system's few thousand bytes.
constexpr std::size_t kQuotedLength = 40;
constexpr std::size_t kQuotedPathLength = 160;

// `value` fit for a message line: control characters (C0, DEL and the C1 controls) and
// bytes that are not well-formed UTF-8 written as \xNN, every other character as it is.
// When that takes more than `limit` characters, its first and last characters around
// "..." and the length of the value in bytes: "AAAAAAAAAAAAAAAAAAAAAAAA...AAAAAAAAAAAAAAAA
// (1000000 bytes)". A limit of std::string_view::npos never cuts.
std::string quote_value(std::string_view value, std::size_t limit = kQuotedLength);

// A file name as quote_value quotes it, in the separators the system's users write: on
// Windows every slash a backslash (quote_path_windows.cpp), elsewhere as it is.
std::string quote_path(std::string_view path, std::size_t limit = kQuotedPathLength);

// DOS file name rules for the command interpreter: 8.3 names and wildcard patterns, both
// turned into the eleven blank-padded characters of a directory entry and compared there.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace newgame::command {

constexpr std::size_t DOS_NAME_LENGTH = 8;
constexpr std::size_t DOS_EXTENSION_LENGTH = 3;

// Name (8) and extension (3), blank-padded, in capitals.
using DosNameFields = std::array<char, DOS_NAME_LENGTH + DOS_EXTENSION_LENGTH>;

// The letter in capitals; every other character as it is. DOS compares names this way.
constexpr char dos_capital(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The fields of a name that DOS could hold: 1 to 8 characters, optionally a dot and 1 to 3
// more, only characters DOS allows in names. Anything else (longer names, a second dot, a
// leading or trailing dot, blanks) has no 8.3 form and is never matched.
std::optional<DosNameFields> dos_name_fields(std::string_view name);

// The fields of a pattern: like a name, with '?' for any one character (a blank padding
// included) and '*' for the rest of its field. Empty when the text is no 8.3 pattern.
std::optional<DosNameFields> dos_pattern_fields(std::string_view pattern);

// Whether the file name fits 8.3 and the pattern takes it, without regard to case.
bool dos_pattern_matches(const DosNameFields& pattern, std::string_view name);

} // namespace newgame::command

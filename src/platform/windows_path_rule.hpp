// The Windows rule for a path that names one file whatever the current drive and directory,
// for the program's UTF-8 paths and for the UTF-16 ones at the Windows interfaces alike.
#pragma once

#include <string_view>

namespace newgame {

// A drive letter, a colon and a separator ("C:\"), or two separators (a UNC path
// "\\server\share", or the \\?\ and \\.\ forms). "cmd.exe", "\cmd.exe" and "C:cmd.exe" are
// relative: they depend on the current drive or directory, and would be looked for in the game
// directory or from it, where the players may put a program of their own.
template <typename Unit>
bool is_fully_qualified_path(std::basic_string_view<Unit> path) {
    const auto separator = [](Unit c) { return c == Unit('\\') || c == Unit('/'); };
    const auto drive_letter = [](Unit c) {
        return (c >= Unit('A') && c <= Unit('Z')) || (c >= Unit('a') && c <= Unit('z'));
    };
    if (path.size() >= 3 && drive_letter(path[0]) && path[1] == Unit(':') && separator(path[2])) {
        return true;
    }
    return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

} // namespace newgame

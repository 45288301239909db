/*
 * Checks and normalizes the interpreter's path, then builds the quoted command line around it. The
 * three functions share no state and work only on what the caller passes in. The line builder does
 * not inspect its path, so a quote in it would end the first word early;
 * startable_interpreter_path has to accept the path beforehand.
 */
#include "platform/windows_command_line.hpp"
#include "platform/utf16_text.hpp"
#include "platform/windows_path_rule.hpp"

#include <algorithm>

namespace newgame {

bool startable_interpreter_path(std::u16string_view path) {
    return path.size() <= INTERPRETER_PATH_LIMIT && is_fully_qualified_path(path) &&
           path.find(u'"') == std::u16string_view::npos;
}

bool interpreter_path_as_started(std::span<char16_t> path) {
    constexpr std::u16string_view VERBATIM = u"\\\\?\\";
    // Compared unit by unit: starts_with would bring in the C++ runtime's throw of substr.
    const bool as_it_stands = path.size() >= VERBATIM.size() &&
                              std::equal(VERBATIM.begin(), VERBATIM.end(), path.begin());
    for (char16_t& unit : path) {
        if (unit == u'/') {
            // A refused path is left unchanged, since the first '/' returns before anything is
            // rewritten.
            if (as_it_stands) {
                return false;
            }
            unit = u'\\';
        }
    }
    return true;
}

std::size_t interpreter_command_line(std::u16string_view interpreter, bool system_interpreter,
                                     std::string_view command_text, std::span<char16_t> into) {
    std::size_t length = 0;
    const auto put = [&into, &length](std::u16string_view piece) {
        // Equality is refused too, keeping one unit for the terminator: with 4 units free, a piece
        // holds at most 3.
        if (into.size() - length <= piece.size()) {
            return false;
        }
        for (const char16_t unit : piece) {
            into[length++] = unit;
        }
        return true;
    };
    bool fits = !into.empty() && put(u"\"") && put(interpreter) && put(u"\"");
    if (fits && !command_text.empty()) { // an empty text gives an empty command, without "/C"
        fits = put(system_interpreter ? u" /D /C " : u" /C ");
        const std::size_t text =
            fits ? utf16_from_utf8(command_text, into.subspan(length)) : TEXT_TOO_LONG;
        fits = text != TEXT_TOO_LONG;
        length += fits ? text : 0;
    }
    // Cuts off pieces already written, so no partial command remains.
    if (!fits) {
        if (!into.empty()) {
            into[0] = u'\0';
        }
        return TEXT_TOO_LONG;
    }
    into[length] = u'\0';
    return length;
}

} // namespace newgame

#include "command/dos_pattern.hpp"

namespace newgame::command {

namespace {

constexpr std::string_view DOS_NAME_PUNCTUATION = "!#$%&'()-@^_`{}~";

// Bytes 0x80 to 0xFF are letters of the code page to DOS; only A-Z and a-z fold in case.
// They stay name characters, so that a delete leaves no file the pattern takes, whatever
// bytes its name has; the interpreter never shows them raw.
bool is_dos_name_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           static_cast<unsigned char>(c) >= 0x80 ||
           DOS_NAME_PUNCTUATION.find(c) != std::string_view::npos;
}

// Fills one field from its part of the text; '*' (when wildcards are allowed) turns the rest
// of the field into '?' and ends it, as DOS does, so that what follows it in the field counts
// for nothing.
bool fill_field(std::string_view part, char* field, std::size_t width, bool wildcards) {
    std::size_t used = 0;
    for (std::size_t i = 0; i < part.size(); ++i) {
        const char c = part[i];
        if (wildcards && c == '*') {
            for (; used < width; ++used) {
                field[used] = '?';
            }
            // The rest of the part must still be made of name characters.
            for (++i; i < part.size(); ++i) {
                if (!is_dos_name_character(part[i]) && part[i] != '?' && part[i] != '*') {
                    return false;
                }
            }
            return true;
        }
        if (!is_dos_name_character(c) && !(wildcards && c == '?')) {
            return false;
        }
        if (used == width) {
            return false; // longer than its field
        }
        field[used++] = dos_capital(c);
    }
    return true;
}

std::optional<DosNameFields> fields_of(std::string_view text, bool wildcards) {
    // Views made by hand, not by substr: the interpreter is built without the C++ runtime,
    // and substr can throw.
    const std::size_t dot = text.find('.');
    const bool has_extension = dot != std::string_view::npos;
    const std::string_view name(text.data(), has_extension ? dot : text.size());
    const std::string_view extension =
        has_extension ? std::string_view(text.data() + dot + 1, text.size() - dot - 1)
                      : std::string_view{};
    if (name.empty() || (has_extension && extension.empty())) {
        return std::nullopt;
    }
    DosNameFields fields;
    fields.fill(' ');
    if (!fill_field(name, fields.data(), DOS_NAME_LENGTH, wildcards) ||
        !fill_field(extension, fields.data() + DOS_NAME_LENGTH, DOS_EXTENSION_LENGTH, wildcards)) {
        return std::nullopt;
    }
    return fields;
}

} // namespace

std::optional<DosNameFields> dos_name_fields(std::string_view name) {
    return fields_of(name, false);
}

std::optional<DosNameFields> dos_pattern_fields(std::string_view pattern) {
    return fields_of(pattern, true);
}

bool dos_pattern_matches(const DosNameFields& pattern, std::string_view name) {
    const std::optional<DosNameFields> fields = dos_name_fields(name);
    if (!fields) {
        return false;
    }
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '?' && pattern[i] != (*fields)[i]) {
            return false;
        }
    }
    return true;
}

} // namespace newgame::command

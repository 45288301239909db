// The interpreter's 8.3 pattern matcher against a plain matcher written here from the rules:
// the pattern and the name (split at its last dot, any bytes) are taken field by field, '?' takes
// one character or the padding, '*' takes the rest of its field, blanks left over at the end of
// a name's field are its padding, and everything is compared in capitals.
#include "command/dos_pattern.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

bool name_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           static_cast<unsigned char>(c) >= 0x80 ||
           std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

char capital(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

struct Parts {
    std::string_view name;
    std::string_view extension;
};

// Name and extension at the dot found (npos: none); no part may be empty when it is there.
std::optional<Parts> split_at(std::string_view text, std::size_t dot) {
    if (dot == std::string_view::npos) {
        return text.empty() ? std::nullopt : std::optional<Parts>(Parts{text, {}});
    }
    if (dot == 0 || dot + 1 == text.size()) {
        return std::nullopt;
    }
    return Parts{text.substr(0, dot), text.substr(dot + 1)};
}

// As the text is written: at the first dot.
std::optional<Parts> split(std::string_view text) {
    return split_at(text, text.find('.'));
}

// A file name for matching: at the last dot.
std::optional<Parts> split_at_last_dot(std::string_view text) {
    return split_at(text, text.rfind('.'));
}

bool valid_name_part(std::string_view part, std::size_t width) {
    if (part.size() > width) {
        return false;
    }
    for (const char c : part) {
        if (!name_character(c)) {
            return false;
        }
    }
    return true;
}

bool valid_pattern_part(std::string_view part, std::size_t width) {
    std::size_t before_star = 0;
    bool star = false;
    for (const char c : part) {
        if (!name_character(c) && c != '?' && c != '*') {
            return false;
        }
        if (c == '*') {
            star = true;
        } else if (!star) {
            ++before_star;
        }
    }
    return before_star <= width;
}

bool part_matches(std::string_view pattern, std::string_view name) {
    std::size_t at = 0;
    for (const char p : pattern) {
        if (p == '*') {
            return true;
        }
        const bool name_ended = at >= name.size();
        if (p != '?' && (name_ended || capital(p) != capital(name[at]))) {
            return false;
        }
        ++at;
    }
    // What is left of the name lies in the field's padding: only blanks are the padding's own.
    return name.substr(std::min(at, name.size())).find_first_not_of(' ') == std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace newgame::command;
    if (size == 0) {
        return 0;
    }
    // The first byte tells how much of the rest is the pattern; the remainder is the name.
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string_view pattern_text =
        rest.substr(0, std::min<std::size_t>(data[0], rest.size()));
    const std::string_view name_text = rest.substr(pattern_text.size());

    const std::optional<Parts> pattern = split(pattern_text);
    const bool pattern_valid = pattern && valid_pattern_part(pattern->name, DOS_NAME_LENGTH) &&
                               valid_pattern_part(pattern->extension, DOS_EXTENSION_LENGTH);
    const std::optional<Parts> name = split(name_text);
    const bool name_valid = name && valid_name_part(name->name, DOS_NAME_LENGTH) &&
                            valid_name_part(name->extension, DOS_EXTENSION_LENGTH);
    if (dos_name_fields(name_text).has_value() != name_valid) {
        std::abort();
    }
    // A file name is matched by any bytes, its extension after the last dot.
    const std::optional<Parts> matched = split_at_last_dot(name_text);
    const bool matched_fits = matched && matched->name.size() <= DOS_NAME_LENGTH &&
                              matched->extension.size() <= DOS_EXTENSION_LENGTH;
    const std::optional<DosNameFields> fields = dos_pattern_fields(pattern_text);
    if (fields.has_value() != pattern_valid) {
        std::abort();
    }
    if (!fields) {
        return 0;
    }
    const bool expected = matched_fits && part_matches(pattern->name, matched->name) &&
                          part_matches(pattern->extension, matched->extension);
    if (dos_pattern_matches(*fields, name_text) != expected) {
        std::abort();
    }
    return 0;
}

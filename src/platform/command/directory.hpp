// The current directory as the command interpreter sees it: the names it holds and the
// deletes it is asked for, through the system's own calls (no std::filesystem, whose path
// conversions bring the C++ locale machinery into every start of the interpreter).
#pragma once

#include "platform/command/dos_pattern.hpp"

#include <optional>
#include <string>
#include <vector>

namespace newgame::command {

// The names in the current directory that a delete with the pattern takes: files and
// symbolic links (the link itself) whose names it matches, never a directory; nothing when
// the directory cannot be read to the end. An entry whose kind cannot be found out is not
// taken. Only names that match are kept, so a delete that finds nothing needs no memory.
std::optional<std::vector<std::string>> deletable_matches(const DosNameFields& pattern);

// Deletes a file or a link in the current directory; true when it is gone, also when it
// had already gone.
bool delete_entry(const std::string& name);

} // namespace newgame::command

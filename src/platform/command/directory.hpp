// The current directory as the command interpreter sees it: the names it holds and the
// deletes it is asked for, through the system's own calls (no std::filesystem, whose path
// conversions bring the C++ locale machinery into every start of the interpreter).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace newgame::command {

struct DirectoryEntry {
    std::string name;
    bool deletable = false; // a file or a symbolic link (the link itself), never a directory
};

// The entries of the current directory but "." and "..", or nothing when it cannot be read
// to the end. An entry whose kind cannot be found out counts as not deletable.
std::optional<std::vector<DirectoryEntry>> read_current_directory();

// Deletes a file or a link in the current directory; true when it is gone, also when it
// had already gone.
bool delete_entry(const std::string& name);

} // namespace newgame::command

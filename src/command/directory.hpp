// The current directory as the command interpreter sees it: the names it holds and the
// deletes it is asked for, through the system's own calls. The interpreter is built without
// the C++ runtime, whose start-up was most of a start's cost, so nothing here allocates
// through it: the names a delete takes are kept in memory of the C library's.
#pragma once

#include "command/dos_pattern.hpp"

#include <cstddef>

namespace newgame::command {

// Names one after another, each ended by a NUL byte.
struct NameList {
    char* bytes = nullptr;
    std::size_t used = 0;
    std::size_t capacity = 0;
    std::size_t count = 0;
};

enum class Listing : unsigned char { complete, unreadable, out_of_memory };

// Adds the names in the current directory that a delete with the pattern takes: files and
// symbolic links (the link itself) whose names it matches, never a directory. An entry
// whose kind cannot be found out is not taken. Only names that match are kept, so a delete
// that finds nothing needs no memory.
Listing collect_deletable_matches(const DosNameFields& pattern, NameList& matches);
void release_names(NameList& names);

// Deletes a file or a link in the current directory; true when it is gone, also when it
// had already gone.
bool delete_entry(const char* name);

} // namespace newgame::command

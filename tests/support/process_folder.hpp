// The folder of one test process outside the build tree: a 0700 folder of the builder's that
// mkdtemp makes under /tmp (sticky), holding the copies of the programs the tests run, a
// normal user's place for the runs' turns and, where the build tree lies below a folder
// others may write, the scratch folders. newgame refuses an interpreter below a folder that
// anyone but its owner may write, and a package build's tree lies below one (sbuild's /build
// is group-writable and another user's): started from here, the programs run wherever the
// build lies. The folder goes when the process ends, however it ends.
#pragma once

#include <filesystem>

namespace newgame::testing {

// Made at the first call, with a watcher that removes it once the process is gone, and
// removed at the process's normal exit. Open for other users to pass through (0711) when
// root runs the tests, whose runs as another user start the copied programs.
const std::filesystem::path& process_folder();
// A copy of a built program in the process's folder, 0755, made at the first call for its
// name.
std::filesystem::path copied_program(const std::filesystem::path& built);
// Where the tests' scratch folders go: `in_build_tree` where every folder on the way to it
// is closed (writable by its owner alone, or sticky, and owned by root or the builder), else
// a folder in the process's folder. The operator's folders that a test makes there (its
// programs, its links) are then the operator's as newgame checks them, wherever the build
// lies.
std::filesystem::path scratch_place(const std::filesystem::path& in_build_tree);

} // namespace newgame::testing

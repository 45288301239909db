// What Linux has, for the portable rules (platform/contract.hpp).
#pragma once

namespace newgame {

// A name leads through folders and symbolic links, which the walk takes one at a time.
constexpr bool NAMES_HAVE_FOLDERS = true;
// Another program's lock refuses neither the opening nor a write: it is looked for on the
// opened file, before anything is written (a lease refuses the non-blocking opening itself).
constexpr bool CLAIMS_ARE_LOOKED_FOR = true;
// Two runs of one operator could write one game at once: each waits for its turn.
constexpr bool RUNS_NEED_A_TURN = true;
// The terminal is put into a mode without echo and lines for the key wait, and back.
constexpr bool KEYBOARD_IS_TAKEN_OVER = true;

// Another user can mount a file system (FUSE) at a game name or over the game directory, which
// may never answer: the mounts are looked at before the names are.
constexpr bool OTHERS_MOUNT_FILE_SYSTEMS = true;
// The shell that started the run says in PWD by which name the operator reached the working
// folder, which a player could have swapped for a link since: that name is walked again.
constexpr bool SHELL_NAMES_THE_WORKING_FOLDER = true;
// A program with a second name may be a player's hard link of one of root's programs.
constexpr bool PROGRAMS_HAVE_ONE_NAME = true;
// A file is told by its device and inode: two names (a hard link, two links to one target)
// may be one file.
constexpr bool FILES_HAVE_IDENTITIES = true;

} // namespace newgame

// What Windows has, for the portable rules (platform/contract.hpp).
#pragma once

namespace newgame {

// A name is walked one folder at a time, each opened through the one before.
constexpr bool NAMES_HAVE_FOLDERS = true;
// Another program's sharing claim refuses the opening itself; a byte-range lock is probed at the
// opening (open_entry).
constexpr bool CLAIMS_ARE_LOOKED_FOR = false;
// Two runs of one operator could write one game at once: each waits for its turn.
constexpr bool RUNS_NEED_A_TURN = true;
// The console is put into a mode without echo and lines for the key wait, and back.
constexpr bool KEYBOARD_IS_TAKEN_OVER = true;

// No other user can put a file system of theirs under the game's names.
constexpr bool OTHERS_MOUNT_FILE_SYSTEMS = false;
// No shell tells by which name the working folder was reached.
constexpr bool SHELL_NAMES_THE_WORKING_FOLDER = false;
// Windows keeps its own programs under several names (the component store), and a hard link
// takes write access to the file: a second name of the interpreter says nothing.
constexpr bool PROGRAMS_HAVE_ONE_NAME = false;
// A file is told by its volume and file ID: two names (a hard link, a junction on the way) may
// be one file.
constexpr bool FILES_HAVE_IDENTITIES = true;

} // namespace newgame

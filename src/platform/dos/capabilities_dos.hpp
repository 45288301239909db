// What DOS has, for the portable rules (platform/contract.hpp).
#pragma once

namespace newgame {

// The system resolves a whole name itself, and has no links.
constexpr bool NAMES_HAVE_FOLDERS = false;
// A claim (SHARE loaded) refuses the opening, or the read and write, itself.
constexpr bool CLAIMS_ARE_LOOKED_FOR = false;
// One program runs at a time: no other run can write the game meanwhile.
constexpr bool RUNS_NEED_A_TURN = false;
// DOS's keyboard calls read a key unseen, and take the break keys as keys: nothing to
// take over for the key wait.
constexpr bool KEYBOARD_IS_TAKEN_OVER = false;

// No other user can put a file system of theirs under the game's names.
constexpr bool OTHERS_MOUNT_FILE_SYSTEMS = false;
// No shell tells by which name the working folder was reached.
constexpr bool SHELL_NAMES_THE_WORKING_FOLDER = false;
// No file has a second name.
constexpr bool PROGRAMS_HAVE_ONE_NAME = false;
// A file has no identity to tell it by: without links, two names are never one file.
constexpr bool FILES_HAVE_IDENTITIES = false;

} // namespace newgame

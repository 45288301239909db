// The files of a game and their sizes as an operator finds them, written out here once for
// every test that looks at what a run left.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

namespace newgame::testing {

constexpr std::size_t RECORD = 33; // bytes of one room in LOCATION.DAT
constexpr std::size_t ROOMS = 144;
constexpr std::size_t WORLD_BYTES = ROOMS * RECORD;

// The files of a game in the order in which a run writes them.
constexpr std::array<const char*, 4> RUN_FILES = {"BULLETIN.WAL", "PLAYER.IDX", "LOCATION.DAT",
                                                  "ASCI-MAP"};
// RUN_FILES as a listing of the directory gives them, sorted.
inline const std::vector<std::string> LISTED_RUN_FILES = {"ASCI-MAP", "BULLETIN.WAL",
                                                          "LOCATION.DAT", "PLAYER.IDX"};
// Where the run meets each of RUN_FILES when opening it.
constexpr std::array<const char*, 4> OPENED_IN = {"bulletin_wall.cpp", "bulletin_wall.cpp",
                                                  "run_new_game.cpp", "map_report.cpp"};
// Where the run looks at the four names, before it writes any of them: a way to a file that
// fails (a link refused, a loop, a folder missing) stops the run there.
constexpr const char* LOOKED_AT_IN = "run_new_game.cpp";

// The clock reading that the runs of the tests see unless they ask for another.
constexpr const char* FROZEN_TIME = "2026-03-05 12:00:00";

// What the interpreter says when the directory holds no WISP*.DAT to delete.
inline const std::string NOTHING_TO_DELETE = "File not found\r\n";

// An unprivileged user for the runs that root would make succeed.
constexpr uid_t NOBODY = 65534;
inline const std::vector<std::string> AS_NOBODY = {"setpriv", "--reuid=65534", "--regid=65534",
                                                   "--clear-groups"};

} // namespace newgame::testing

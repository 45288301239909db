// The games a fault run meets and what it should leave: the files of a good run, an old game
// in the directory, and the bytes of each file whichever way the run went.
#pragma once

#include "game_files.hpp"
#include "program_run.hpp"

#include "platform/failure.hpp"

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace newgame::testing {

// The game files (or any files) of a directory by name; "<directory>" for a directory.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const std::filesystem::path& dir);

std::string random_bytes(std::size_t count, unsigned seed);

// The four game files as a run left them; "" for a name that holds no regular file.
using GameFiles = std::map<std::string, std::string>;
GameFiles game_files(const std::filesystem::path& dir);

// What a good run at this frozen time writes in an empty directory, as the tests' own model
// of the run gives it (game_model.hpp); never the output of a program under test.
const GameFiles& good_files(const std::string& frozen_time = FROZEN_TIME);

// One game file in the directory of an old game.
struct OldAndNew {
    std::string old_bytes; // as the old game holds it
    std::string new_bytes; // as a run that went past the file leaves it
};
using OldGame = std::map<std::string, OldAndNew>;

// An old game of 200 records: a run that went past the location file leaves the old
// world's records after the 144th.
const OldGame& old_game();
void write_old_game(const std::filesystem::path& dir);

// An old game whose location file is exactly the new world's size, so that a whole run
// replaces it whole and each file is afterwards either as it was or as the run writes it.
const GameFiles& same_size_old_game();
void write_same_size_old_game(const std::filesystem::path& dir);
// Its files with what a run that went past each of them leaves: a good run's files.
const OldGame& same_size_old_and_new();

// Frozen times "2026-03-01 10:00:00", "2026-03-02 11:00:00", ...: each gives its own world
// (count at most 9).
std::vector<std::string> distinct_frozen_times(int count);
// After runs started at once in the directory, one at each frozen time whose good game is
// given: the directory holds the four files and nothing else, and they are exactly one of
// those games, whole.
void expect_one_whole_game(const std::filesystem::path& dir, const std::vector<GameFiles>& games);

// The run stopped at the file with this index in RUN_FILES, in a directory that held `game`:
// the files before it hold their new bytes, the later ones their old bytes; the failing file
// itself is not looked at.
void expect_stopped_at(const std::filesystem::path& dir, std::size_t failing, const OldGame& game);
// The run stopped at the look at every name ahead of the files (LOOKED_AT_IN), where the way
// to the file with this index failed: every other file holds its old bytes; the failing file
// itself is not looked at.
void expect_stopped_ahead(const std::filesystem::path& dir, std::size_t failing,
                          const OldGame& game);

// Two names that lead to one file, made in a directory that holds the same-size old game.
struct Alias {
    const char* what;
    void (*make)(const std::filesystem::path& dir);
};
extern const std::vector<Alias> ALIASES;
// Checks a run's report of the failure `code` that arose in `source_file`.
using ReportCheck = void (*)(const ProgramRun& run, FailureCode code, const char* source_file);
// Each of `aliases` stops a run (started with these environment entries) at the start of its
// file work, with Path/File access error, before anything is written.
void expect_aliases_stop_the_run(const std::vector<Alias>& aliases,
                                 const std::vector<std::string>& environment,
                                 ReportCheck expect_report);

} // namespace newgame::testing

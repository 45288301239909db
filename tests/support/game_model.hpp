// The tests' own model of a good run: what the run writes into each game file, and in which
// order, worked out here from the game's rules (the generator's recurrence and its roll, the
// reseed from the clock, the record layout, the furnishing and placement passes, the bulletin
// wall's and the map's lines) with no code of the program's own. A test compares what the
// program left with it, so that a fault in the content is caught wherever a test looks.
//
// The clock of the tests stands still, so every reading of a run gives the same time of day.
#pragma once

#include "game_files.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace newgame::testing {

// A frozen clock reading "YYYY-MM-DD HH:MM:SS", or with a fraction of a second of two to
// nine digits ("... 12:00:00.49", "... 12:00:00.4900001"), whose hundredths are its first two.
struct ClockReading {
    int year = 0;
    int month = 0;
    int day = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;
};
// Throws std::invalid_argument for a text of another form.
ClockReading parse_clock_reading(const std::string& text);

// The generator's pieces, as the worked examples state them.
float model_clock_value(const ClockReading& reading); // seconds since midnight, single
std::uint16_t model_seed_word(float clock_value);     // from the value widened to double
std::uint32_t model_reseed(std::uint32_t state, std::uint16_t seed_word);
std::uint32_t model_draw(std::uint32_t state);    // the next state
int model_roll(std::uint32_t drawn_state, int n); // 1..n from a state just drawn

// One line of the map, CR LF included, for room `room` whose record is `record` (33 bytes).
std::string model_map_line(int room, const std::string& record);
// BULLETIN.WAL's line, CR LF included, on the reading's date.
std::string model_bulletin_line(const ClockReading& reading);
// PLAYER.IDX's line, CR LF included.
std::string model_player_index_line();

// One step of a good run on one file, in the order of the run.
enum class StepKind {
    empties, // a text file opened for writing: created, or emptied
    creates, // LOCATION.DAT opened: created empty when missing, else untouched
    writes,  // bytes stored at an offset
};
struct ModelStep {
    const char* file; // one of RUN_FILES
    StepKind kind;
    std::size_t offset = 0;
    std::string bytes{};
};

struct ModelRun {
    // Every step of the run: BULLETIN.WAL's opening and line, PLAYER.IDX's, LOCATION.DAT's
    // four openings with the 144 records of the furnishing and one record per copy placed,
    // ASCI-MAP's opening and its 144 lines one step each.
    std::vector<ModelStep> steps;
    // The world after the furnishing pass, before any item is placed (4,752 bytes).
    std::string furnished_world;
    // Where each pass begins in `steps`: LOCATION.DAT's first, second, third and fourth
    // opening, ASCI-MAP's opening.
    std::size_t furnishing_opening = 0;
    std::size_t second_pass_opening = 0;
    std::size_t third_pass_opening = 0;
    std::size_t map_opening = 0;
};
// The model's run at this frozen reading, worked out once per reading.
const ModelRun& model_run(const std::string& frozen_time = FROZEN_TIME);

// Files by name; a name that is absent is no file.
using ModelFiles = std::map<std::string, std::string>;
// `old` with the first `count` steps of the run applied.
ModelFiles files_after_steps(ModelFiles old, const std::vector<ModelStep>& steps,
                             std::size_t count);
// What a whole good run leaves in a directory that held `old` (empty: no files).
ModelFiles model_files(const std::string& frozen_time = FROZEN_TIME, const ModelFiles& old = {});

} // namespace newgame::testing

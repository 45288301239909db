/*
 * Builds the files of a game as they stand before and after a run, writes the old ones into a
 * folder and checks what a run left there. The new bytes come from the model through good_files,
 * and the old ones are fixed text or seeded bytes, so each expected result can be stated byte for
 * byte. A test writes an old game, starts a run and hands the folder to one of the checks, which
 * read it back through game_files. The reference games are built on first use and then kept for
 * the life of the process.
 */
#include "old_game.hpp"

#include "file_helpers.hpp"
#include "game_model.hpp"
#include "program_run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace newgame::testing {

namespace fs = std::filesystem;

// Whatever is not a regular file is entered as "<directory>". Links are followed, so a link to a
// file is entered with its target's bytes.
Snapshot snapshot(const fs::path& dir) {
    Snapshot files;
    for (const std::string& name : directory_listing(dir)) {
        files[name] = fs::is_regular_file(dir / name) ? read_file(dir / name) : "<directory>";
    }
    return files;
}

// The standard fixes the output of mt19937, so the same count and seed give the same bytes in
// every process.
std::string random_bytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

// Every name of RUN_FILES gets an entry, so that the checks can use at(). A missing file and an
// empty one both read as "".
GameFiles game_files(const fs::path& dir) {
    GameFiles files;
    for (const char* name : RUN_FILES) {
        std::error_code no_file; // a name that cannot even be looked at (a loop of links)
        files[name] = fs::is_regular_file(dir / name, no_file) ? read_file(dir / name) : "";
    }
    return files;
}

// The model works once for each time asked for. The reference stays valid as later times are
// added, since a std::map does not move its elements.
const GameFiles& good_files(const std::string& frozen_time) {
    static std::map<std::string, GameFiles> runs;
    if (!runs.contains(frozen_time)) {
        runs[frozen_time] = model_files(frozen_time);
    }
    return runs[frozen_time];
}

const GameFiles& same_size_old_game() {
    static const GameFiles files = {{"BULLETIN.WAL", "old wall\r\n"},
                                    {"PLAYER.IDX", "old index\r\n"},
                                    {"LOCATION.DAT", std::string(WORLD_BYTES, '9')},
                                    {"ASCI-MAP", "old map\r\n"}};
    return files;
}

void write_same_size_old_game(const fs::path& dir) {
    for (const auto& [name, bytes] : same_size_old_game()) {
        write_file(dir / name, bytes);
    }
}

const OldGame& same_size_old_and_new() {
    static const OldGame files = [] {
        OldGame game;
        for (const auto& [name, bytes] : same_size_old_game()) {
            game[name] = {bytes, good_files().at(name)};
        }
        return game;
    }();
    return files;
}

// Day and hour both follow the index: 2 gives day 03 and hour 12. The count must stay at 9 or
// below, as index 9 would make the day "010".
std::vector<std::string> distinct_frozen_times(int count) {
    std::vector<std::string> times;
    for (int i = 0; i < count; ++i) {
        times.push_back("2026-03-0" + std::to_string(i + 1) + " 1" + std::to_string(i) + ":00:00");
    }
    return times;
}

void expect_one_whole_game(const fs::path& dir, const std::vector<GameFiles>& games) {
    const GameFiles left = game_files(dir);
    // Files mixed from two games match none and count 0. The games must differ from each other, as
    // two equal ones would count 2.
    EXPECT_EQ(std::count(games.begin(), games.end(), left), 1);
    EXPECT_EQ(directory_listing(dir), LISTED_RUN_FILES);
}

const OldGame& old_game() {
    static const OldGame files = [] {
        // Must be at least WORLD_BYTES long, or substr below throws. The new world replaces that
        // many bytes at the front, and the old tail is expected to survive.
        const std::string world = random_bytes(200 * RECORD, 7);
        return OldGame{
            {"BULLETIN.WAL", {"old wall\r\n", good_files().at("BULLETIN.WAL")}},
            {"PLAYER.IDX", {"old index\r\n", good_files().at("PLAYER.IDX")}},
            {"LOCATION.DAT", {world, good_files().at("LOCATION.DAT") + world.substr(WORLD_BYTES)}},
            {"ASCI-MAP", {"old map\r\n", good_files().at("ASCI-MAP")}},
        };
    }();
    return files;
}

void write_old_game(const fs::path& dir) {
    for (const auto& [name, bytes] : old_game()) {
        write_file(dir / name, bytes.old_bytes);
    }
}

// With failing = 2, files 0 and 1 must be new and those from 3 on old. File 2 itself is not judged
// here.
void expect_stopped_at(const fs::path& dir, std::size_t failing, const OldGame& game) {
    const GameFiles left = game_files(dir);
    for (std::size_t i = 0; i < RUN_FILES.size(); ++i) {
        if (i == failing) {
            continue;
        }
        const OldAndNew& file = game.at(RUN_FILES[i]);
        EXPECT_EQ(left.at(RUN_FILES[i]), i < failing ? file.new_bytes : file.old_bytes)
            << RUN_FILES[i] << " with the run stopped at " << RUN_FILES[failing];
    }
}

// Unlike expect_stopped_at, the files before the failing one must be old too.
void expect_stopped_ahead(const fs::path& dir, std::size_t failing, const OldGame& game) {
    const GameFiles left = game_files(dir);
    for (std::size_t i = 0; i < RUN_FILES.size(); ++i) {
        if (i != failing) {
            EXPECT_EQ(left.at(RUN_FILES[i]), game.at(RUN_FILES[i]).old_bytes)
                << RUN_FILES[i] << " with the run stopped ahead, at " << RUN_FILES[failing];
        }
    }
}

const std::vector<Alias> ALIASES = {
    {"BULLETIN.WAL a hard link of LOCATION.DAT",
     [](const fs::path& dir) {
         fs::remove(dir / "BULLETIN.WAL");
         fs::create_hard_link(dir / "LOCATION.DAT", dir / "BULLETIN.WAL");
     }},
    {"ASCI-MAP a hard link of PLAYER.IDX",
     [](const fs::path& dir) {
         fs::remove(dir / "ASCI-MAP");
         fs::create_hard_link(dir / "PLAYER.IDX", dir / "ASCI-MAP");
     }},
    {"PLAYER.IDX a link to ASCI-MAP",
     [](const fs::path& dir) {
         fs::remove(dir / "PLAYER.IDX");
         // A relative target is resolved from the link's own folder, not from the current
         // directory.
         fs::create_symlink("ASCI-MAP", dir / "PLAYER.IDX");
     }},
    {"LOCATION.DAT and BULLETIN.WAL links to one file elsewhere",
     [](const fs::path& dir) {
         fs::rename(dir / "LOCATION.DAT", dir / "elsewhere");
         fs::remove(dir / "BULLETIN.WAL");
         fs::create_symlink("elsewhere", dir / "LOCATION.DAT");
         // The same file as above by another spelling, so comparing the link texts would not show
         // that they meet.
         fs::create_symlink(dir / "elsewhere", dir / "BULLETIN.WAL");
     }},
};

void expect_aliases_stop_the_run(const std::vector<Alias>& aliases,
                                 const std::vector<std::string>& environment,
                                 ReportCheck expect_report) {
    for (const Alias& alias : aliases) {
        ScratchDirectory dir(Openness::operators_own); // where the operator's links are followed
        write_same_size_old_game(dir.path());
        alias.make(dir.path());
        // Taken after the alias is made and read through the links, so both names of a shared file
        // hold the same bytes here.
        std::map<std::string, std::string> before;
        for (const std::string& name : directory_listing(dir.path())) {
            before[name] = read_file(dir / name);
        }
        const ProgramRun run = run_newgame(
            {.directory = dir.path(), .environment = environment, .command_prefix = BOUNDED});
        SCOPED_TRACE(alias.what);
        expect_report(run, FailureCode::path_file_access_error, "run_new_game.cpp");
        for (const auto& [name, bytes] : before) {
            EXPECT_EQ(read_file(dir / name), bytes) << name << " with " << alias.what;
        }
    }
}

} // namespace newgame::testing

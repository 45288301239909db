#include "old_game.hpp"

#include "file_helpers.hpp"
#include "program_run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace newgame::testing {

namespace fs = std::filesystem;

Snapshot snapshot(const fs::path& dir) {
    Snapshot files;
    for (const std::string& name : directory_listing(dir)) {
        files[name] = fs::is_regular_file(dir / name) ? read_file(dir / name) : "<directory>";
    }
    return files;
}

std::string random_bytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

GameFiles game_files(const fs::path& dir) {
    GameFiles files;
    for (const char* name : RUN_FILES) {
        files[name] = fs::is_regular_file(dir / name) ? read_file(dir / name) : "";
    }
    return files;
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

std::vector<std::string> distinct_frozen_times(int count) {
    std::vector<std::string> times;
    for (int i = 0; i < count; ++i) {
        times.push_back("2026-03-0" + std::to_string(i + 1) + " 1" + std::to_string(i) + ":00:00");
    }
    return times;
}

void expect_one_whole_game(const fs::path& dir, const std::vector<GameFiles>& games) {
    const GameFiles left = game_files(dir);
    EXPECT_EQ(std::count(games.begin(), games.end(), left), 1);
    EXPECT_EQ(directory_listing(dir),
              (std::vector<std::string>{"ASCI-MAP", "BULLETIN.WAL", "LOCATION.DAT", "PLAYER.IDX"}));
}

const Snapshot& good_run() {
    static const Snapshot files = [] {
        ScratchDirectory dir;
        const ProgramRun run = run_newgame({.directory = dir.path()});
        EXPECT_EQ(run.exit_status, 0) << run.output;
        return snapshot(dir.path());
    }();
    return files;
}

const std::map<std::string, OldAndNew>& old_game() {
    static const std::map<std::string, OldAndNew> files = [] {
        const std::string world = random_bytes(200 * RECORD, 7);
        return std::map<std::string, OldAndNew>{
            {"BULLETIN.WAL", {"old wall\r\n", good_run().at("BULLETIN.WAL")}},
            {"PLAYER.IDX", {"old index\r\n", good_run().at("PLAYER.IDX")}},
            {"LOCATION.DAT", {world, good_run().at("LOCATION.DAT") + world.substr(WORLD_BYTES)}},
            {"ASCI-MAP", {"old map\r\n", good_run().at("ASCI-MAP")}},
        };
    }();
    return files;
}

void write_old_game(const fs::path& dir) {
    for (const auto& [name, bytes] : old_game()) {
        write_file(dir / name, bytes.old_bytes);
    }
}

void expect_stopped_at(const fs::path& dir, std::size_t failing) {
    for (std::size_t i = 0; i < RUN_FILES.size(); ++i) {
        if (i == failing) {
            continue;
        }
        const OldAndNew& file = old_game().at(RUN_FILES[i]);
        EXPECT_EQ(read_file(dir / RUN_FILES[i]), i < failing ? file.new_bytes : file.old_bytes)
            << RUN_FILES[i] << " with the run stopped at " << RUN_FILES[failing];
    }
}

} // namespace newgame::testing

// The whole run as an operator meets it: the built program in a fresh directory.
#include "file_helpers.hpp"
#include "game_files.hpp"
#include "old_game.hpp"
#include "program_run.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace newgame::testing {
namespace {

namespace fs = std::filesystem;

// The old world of another game: 200 records, 56 of them past the new world's end.
constexpr std::size_t OLD_ROOMS = 200;

// Rooms count from 1 while bytes count from 0, so room 1 starts at byte 0 and room 2 at byte
// RECORD. The room must be at least 1: for 0 the cast would wrap to a huge offset.
std::string record_of(const std::string& location, int room) {
    return location.substr(static_cast<std::size_t>(room - 1) * RECORD, RECORD);
}

// The lines of a text whose every line ends in CR LF, without their ends.
std::vector<std::string> crlf_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each step jumps past both end characters, so after the loop start stands just behind the
    // last CR LF. For "a\r\nb" that gives the line "a" and start 3 against a size of 4, which
    // fails the check below. A lone LF is no line end and stays inside its line. An empty text
    // gives no lines and passes.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    // EXPECT, since the ASSERT macros return without a value and this function returns one.
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

TEST(NewGameRun, EmptyDirectoryGetsExactlyTheFourFiles) {
    ScratchDirectory dir;
    const ProgramRun run = run_newgame({.directory = dir.path()});
    EXPECT_EQ(run.exit_status, 0);
    if (!runs_under_launcher()) {
        // Windows' own interpreter reports on standard error that no WISP*.DAT was found.
        EXPECT_EQ(run.errors, "");
    }
    EXPECT_EQ(directory_listing(dir.path()), LISTED_RUN_FILES);
    EXPECT_EQ(read_file(dir / "BULLETIN.WAL"), "New Game Started On 03-05-2026\r\n");
    EXPECT_EQ(read_file(dir / "PLAYER.IDX"), "THE SATELLITES ARE OUT TONIGHT\r\n");
    EXPECT_EQ(fs::file_size(dir / "LOCATION.DAT"), WORLD_BYTES);

    const std::string map = read_file(dir / "ASCI-MAP");
    const std::vector<std::string> lines = crlf_lines(map);
    ASSERT_EQ(lines.size(), ROOMS);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Searching backwards from position 0 can match only at the very start, so the result is 0
        // for a line with this prefix and npos otherwise. The space after the number keeps ROOM 1
        // from matching ROOM 10.
        EXPECT_EQ(lines[i].rfind("ROOM " + std::to_string(i + 1) + " ", 0), 0U) << lines[i];
        EXPECT_GE(lines[i].size(), 55U);
        EXPECT_LE(lines[i].size(), 70U);
    }
}

TEST(NewGameRun, DateLineFollowsTheClock) {
    // Two readings one second apart across the new year, so that month, day and year must change
    // together, and the 01s show the leading zeros.
    const std::pair<const char*, const char*> days[] = {
        {"2026-12-31 23:59:59", "12-31-2026"},
        {"2027-01-01 00:00:00", "01-01-2027"},
    };
    for (const auto& [now, text] : days) {
        ScratchDirectory dir;
        const ProgramRun run = run_newgame({.directory = dir.path(), .frozen_time = now});
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(read_file(dir / "BULLETIN.WAL"),
                  std::string("New Game Started On ") + text + "\r\n");
    }
}

// With every reading at 12:00:00.00 the world starts as the operator's guide lists it.
TEST(NewGameRun, FrozenNoonGivesTheKnownWorld) {
    ScratchDirectory dir;
    ASSERT_EQ(run_newgame({.directory = dir.path()}).exit_status, 0);
    const std::string location = read_file(dir / "LOCATION.DAT");
    // The first three characters of the records of rooms 1 to 8. The middle one in "7O0" is the
    // letter O, not a zero.
    const char* furnished[] = {"000", "8R1", "8B0", "000", "700", "000", "7O0", "600"};
    for (int room = 1; room <= 8; ++room) {
        EXPECT_EQ(record_of(location, room).substr(0, 3), furnished[room - 1]) << "room " << room;
    }
    // The first eight copies: (room, slot offset in the record, code). Items never move.
    const std::tuple<int, std::size_t, const char*> copies[] = {
        {71, 3, "01"}, {97, 3, "01"}, {106, 5, "02"}, {65, 5, "02"},
        {45, 5, "03"}, {65, 7, "03"}, {5, 3, "04"},   {39, 5, "04"},
    };
    for (const auto& [room, offset, code] : copies) {
        EXPECT_EQ(record_of(location, room).substr(offset, 2), code) << "room " << room;
    }
    const std::vector<std::string> lines = crlf_lines(read_file(dir / "ASCI-MAP"));
    // The map must agree with the record checked above: room 2 starts with 8R1 there and reads
    // TRUNK, R LOCKED and TRAPPED here.
    EXPECT_EQ(lines[1], "ROOM 2 TRUNK - R LOCKED,  TRAPPED,  NOTHING ENCLOSED 00 00 00 00 ");
}

// The clock's hundredths reach the world, truncated: each reading lies a few thousandths past
// its hundredth (.01, .49, .50, .99), where rounding would give the next one. The preloaded
// clock is first shown to give the reading to the nanosecond, so that the hundredth the run
// sees is the one the model is given.
TEST(NewGameRun, ReadingsWithHundredthsGiveTheModelsGame) {
    const std::pair<const char*, const char*> readings[] = {
        {"2026-03-05 12:00:00.019", "12:00:00.019000000"},
        {"2026-03-05 12:00:00.499", "12:00:00.499000000"},
        {"2026-03-05 12:00:00.505", "12:00:00.505000000"},
        {"2026-12-31 23:59:59.999", "23:59:59.999000000"},
    };
    // Equal worlds fall together in the set. Three of the readings share the second 12:00:00, so
    // if the hundredths were ignored by both the program and the model, the comparison with the
    // model would still pass, but only two worlds would be left instead of four.
    std::set<std::string> worlds;
    for (const auto& [now, shown] : readings) {
        ScratchDirectory probe;
        const ProgramRun date = run_newgame({.directory = probe.path(),
                                             .frozen_time = now,
                                             .arguments = {"+%H:%M:%S.%N"},
                                             .program = "/bin/date"});
        // Stops the test here, because a comparison with the model means nothing when the clock
        // shows another time.
        ASSERT_EQ(date.output, std::string(shown) + "\n") << "the preloaded clock at " << now;

        ScratchDirectory dir;
        const ProgramRun run = run_newgame({.directory = dir.path(), .frozen_time = now});
        EXPECT_EQ(run.exit_status, 0) << now;
        EXPECT_EQ(game_files(dir.path()), good_files(now)) << now;
        worlds.insert(read_file(dir / "LOCATION.DAT"));
    }
    EXPECT_EQ(worlds.size(), 4U);
}

TEST(NewGameRun, CompleteWorldHoldsEveryCopyWithinItsCodes) {
    for (const char* now : {"2026-03-05 12:00:00", "2026-07-19 00:00:00", "2026-07-19 21:43:07"}) {
        ScratchDirectory dir;
        ASSERT_EQ(run_newgame({.directory = dir.path(), .frozen_time = now}).exit_status, 0);
        const std::string location = read_file(dir / "LOCATION.DAT");
        std::map<std::string, int> copies;
        for (int room = 1; room <= 144; ++room) {
            const std::string r = record_of(location, room);
            ASSERT_TRUE(r[0] >= '0' && r[0] <= '8') << room;
            // Characters 1 to 4 take in the first item slot, at offset 3, so a room whose record
            // starts with 0 may hold items only from offset 5 on.
            if (r[0] == '0') {
                EXPECT_EQ(r.substr(1, 4), "0000") << room;
            }
            EXPECT_NE(std::string("0OYRGB").find(r[1]), std::string::npos) << room;
            EXPECT_TRUE(r[2] == '0' || r[2] == '1') << room;
            // The comparison takes the rest of the record, so it also fixes the length: 13
            // characters and 20 zeros make 33.
            EXPECT_EQ(r.substr(13), std::string(20, '0')) << room;
            // Five slots of two characters, at offsets 3, 5, 7, 9 and 11; "00" is an empty one.
            for (std::size_t offset = 3; offset < 13; offset += 2) {
                if (r.substr(offset, 2) != "00") {
                    ++copies[r.substr(offset, 2)];
                }
            }
        }
        // Together with the loop below this rules out foreign codes: 56 different codes, with 01
        // to 56 each present, leave no room for another. The copies come to 50 * 2 + 6 * 4 = 124.
        ASSERT_EQ(copies.size(), 56U) << now;
        for (int item = 1; item <= 56; ++item) {
            // Two digits and the terminating null; item 7 becomes "07", as the records spell it.
            char code[3];
            std::snprintf(code, sizeof code, "%02d", item);
            EXPECT_EQ(copies[code], item <= 50 ? 2 : 4) << code << " at " << now;
        }
    }
}

TEST(NewGameRun, SameReadingGivesIdenticalFilesAndOnlyTheTailSurvives) {
    ScratchDirectory first;
    ScratchDirectory second;
    ASSERT_EQ(run_newgame({.directory = first.path()}).exit_status, 0);
    // The second directory starts from another game's files, with a world of 200 records.
    ASSERT_EQ(
        run_newgame({.directory = second.path(), .frozen_time = "2026-03-04 08:15:00"}).exit_status,
        0);
    std::string old_world = read_file(second / "LOCATION.DAT");
    std::string tail;
    // 56 records of 33 bytes, 1848 in all. The values repeat only after 256 bytes, so a tail
    // shifted by one record would not compare equal.
    for (std::size_t i = 0; i < (OLD_ROOMS - ROOMS) * RECORD; ++i) {
        tail += static_cast<char>(i * 7 + 1);
    }
    write_file(second / "LOCATION.DAT", old_world + tail);
    // Far longer than the new bulletin's 32 bytes, so that any old text left behind the new line
    // shows in the comparison with the first directory.
    write_file(second / "BULLETIN.WAL", std::string(5000, 'x') + "\r\nold\r\n");
    ASSERT_EQ(run_newgame({.directory = second.path()}).exit_status, 0);

    for (const char* name : {"BULLETIN.WAL", "PLAYER.IDX", "ASCI-MAP"}) {
        EXPECT_EQ(read_file(first / name), read_file(second / name)) << name;
    }
    const std::string grown = read_file(second / "LOCATION.DAT");
    ASSERT_EQ(grown.size(), OLD_ROOMS * RECORD);
    EXPECT_EQ(grown.substr(0, WORLD_BYTES), read_file(first / "LOCATION.DAT"));
    EXPECT_EQ(grown.substr(WORLD_BYTES), tail);
}

TEST(NewGameRun, ShortOrOddLengthWorldFilesAreRewrittenAndGrown) {
    // An empty file, a part of a record, ten whole records, and a full world with five bytes too
    // many.
    const std::size_t lengths[] = {0, 1, 10 * RECORD, WORLD_BYTES + 5};
    for (const std::size_t length : lengths) {
        ScratchDirectory dir;
        write_file(dir / "LOCATION.DAT", std::string(length, '\xEE'));
        ASSERT_EQ(run_newgame({.directory = dir.path()}).exit_status, 0) << length;
        const std::string location = read_file(dir / "LOCATION.DAT");
        EXPECT_EQ(location.size(), std::max(length, WORLD_BYTES)) << length;
        // A written world holds no 0xEE, so the first one found marks where the run stopped
        // overwriting. For WORLD_BYTES + 5 that is exactly the first surplus byte; for the shorter
        // files none may be left.
        EXPECT_EQ(location.find('\xEE'), length > WORLD_BYTES ? WORLD_BYTES : std::string::npos);
    }
}

} // namespace
} // namespace newgame::testing

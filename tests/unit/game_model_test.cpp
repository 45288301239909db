// The tests' model of a good run, held to the worked examples of the game's rules: what the
// end-to-end tests expect of the program is only as good as this model.
#include "game_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace newgame::testing {
namespace {

// The date is the same for each reading, since the cases built from it differ only in the time of
// day.
ClockReading at(int hours, int minutes, int seconds, int hundredths) {
    return ClockReading{.year = 2026,
                        .month = 3,
                        .day = 5,
                        .hours = hours,
                        .minutes = minutes,
                        .seconds = seconds,
                        .hundredths = hundredths};
}

TEST(GameModel, ClockReadingsAndTheirSeedWords) {
    // Seconds since midnight, rounded to a float. At 43,200 neighbouring floats are 1/256 apart,
    // so .05 (12.8 steps) becomes 13/256 = .05078125. Above 65,536 the step is 1/128, and .99
    // becomes 127/128 = .9921875.
    EXPECT_EQ(model_clock_value(at(12, 0, 0, 5)), 43'200.05078125F);
    EXPECT_EQ(model_clock_value(at(23, 59, 59, 99)), 86'399.9921875F);
    // Each word equals the two upper 16-bit words of the value, widened to a double, XORed
    // together. Noon is 43,200, or 0x40E51800 in the upper half: 0x40E5 ^ 0x1800 = 0x58E5. Lower
    // bits do not count, so 19:26:40 gives the same word with and without its one hundredth.
    const std::tuple<ClockReading, std::uint16_t> words[] = {
        {at(0, 0, 0, 0), 0x0000},     {at(0, 0, 1, 0), 0x3FF0},    {at(12, 0, 0, 0), 0x58E5},
        {at(12, 0, 0, 5), 0x58E4},    {at(19, 26, 40, 0), 0x57F1}, {at(19, 26, 40, 1), 0x57F1},
        {at(23, 59, 59, 99), 0x570A},
    };
    for (const auto& [reading, word] : words) {
        EXPECT_EQ(model_seed_word(model_clock_value(reading)), word)
            << reading.hours << ":" << reading.minutes << ":" << reading.seconds << "."
            << reading.hundredths;
    }
}

TEST(GameModel, ReseedAtNoonAndTheFirstDraws) {
    std::uint32_t state =
        model_reseed(327'680, model_seed_word(model_clock_value(at(12, 0, 0, 0))));
    // The seed word lands in the upper two of the state's three bytes: 0x58E5 * 256 = 5,825,792.
    // The starting state, 0x050000, has a low byte of zero, and so has the result.
    EXPECT_EQ(state, 5'825'792U);
    const std::tuple<std::uint32_t, int, int> draws[] = {
        {9'236'419, 16, 9}, {8'625'018, 15, 8}, {1'520'725, 10, 1}};
    // Each draw starts from the state the previous one left, so the rows must stay in order. A
    // roll is the state's share of 2^24 times n, cut to a whole number, plus one: 9,236,419 of
    // 16,777,216 times 16 is 8.8, which gives 9.
    for (const auto& [next, n, roll] : draws) {
        state = model_draw(state);
        EXPECT_EQ(state, next);
        EXPECT_EQ(model_roll(state, n), roll);
    }
    // The smallest and largest 24-bit states mark the ends of the range: a roll is from 1 to n,
    // never 0 or n + 1.
    EXPECT_EQ(model_roll(0, 144), 1);
    EXPECT_EQ(model_roll(16'777'215, 144), 144);
    EXPECT_EQ(model_roll(16'777'215, 100), 100);
}

TEST(GameModel, ReadingsWithHundredthsAndTheWrongForms) {
    const ClockReading r = parse_clock_reading("2026-12-31 23:59:59.99");
    EXPECT_EQ(std::tie(r.year, r.month, r.day, r.hours, r.minutes, r.seconds, r.hundredths),
              std::make_tuple(2026, 12, 31, 23, 59, 59, 99));
    EXPECT_EQ(parse_clock_reading("2026-03-05 12:00:00").hundredths, 0);
    // Digits after the second are dropped, not rounded: .4999999 is 49 hundredths and .010 is 1. A
    // single digit, as in .5 below, is refused.
    EXPECT_EQ(parse_clock_reading("2026-03-05 12:00:00.4999999").hundredths, 49);
    EXPECT_EQ(parse_clock_reading("2026-03-05 12:00:00.010").hundredths, 1);
    for (const char* wrong : {"2026-03-05 12:00", "2026-03-05 12:00:00.5", "2026-03-05 24:00:00",
                              "2026-03-05 12:00:00.1x", "2026-03-05 12:00:00 ", "12:00:00"}) {
        EXPECT_THROW(parse_clock_reading(wrong), std::invalid_argument) << wrong;
    }
}

TEST(GameModel, FrozenNoonFurnishesAndPlacesAsTheRulesShow) {
    const ModelRun& run = model_run("2026-03-05 12:00:00");
    const char* furnished[] = {"000", "8R1", "8B0", "000", "700", "000", "7O0", "600"};
    // The first three characters of a record are its furniture, lock and trap codes, as the map
    // lines below read them.
    for (std::size_t room = 0; room < 8; ++room) {
        EXPECT_EQ(run.furnished_world.substr(room * RECORD, 3), furnished[room]) << room + 1;
    }
    // The first eight copies: room, offset of the slot in the record, code.
    const std::tuple<std::size_t, std::size_t, const char*> copies[] = {
        {71, 3, "01"}, {97, 3, "01"}, {106, 5, "02"}, {65, 5, "02"},
        {45, 5, "03"}, {65, 7, "03"}, {5, 3, "04"},   {39, 5, "04"},
    };
    // The step at second_pass_opening is the opening itself, so the first copy is written by the
    // one after it.
    std::size_t step = run.second_pass_opening + 1;
    for (const auto& [room, offset, code] : copies) {
        const ModelStep& write = run.steps[step++];
        EXPECT_STREQ(write.file, "LOCATION.DAT");
        // Rooms count from 1 and records from 0: room 71 starts at 70 * RECORD. The copy's own
        // offset counts within the record written. Room 65 comes twice, its second copy one slot
        // further on because the first still fills offset 5.
        EXPECT_EQ(write.offset, (room - 1) * RECORD) << code;
        EXPECT_EQ(write.bytes.substr(offset, 2), code) << room;
    }
}

// A clock that stands still places every copy at its first attempt: one write per copy.
TEST(GameModel, WholeRunsLeaveTheFourFilesWithEveryCopy) {
    for (const char* now : {"2026-03-05 12:00:00", "2026-07-19 00:00:00", "2026-07-19 21:43:07.49",
                            "2026-12-31 23:59:59.99"}) {
        const ModelRun& run = model_run(now);
        // The differences count steps: one for the opening that starts the pass, then one for each
        // write. Furnishing writes each room once, and the two passes after it place 100 and 24
        // copies.
        EXPECT_EQ(run.second_pass_opening - run.furnishing_opening, 1 + ROOMS) << now;
        EXPECT_EQ(run.third_pass_opening - run.second_pass_opening, 1U + 100U) << now;
        EXPECT_EQ(run.map_opening - run.third_pass_opening, 1U + 24U) << now;
        const ModelFiles files = model_files(now);
        ASSERT_EQ(files.size(), 4U);
        EXPECT_EQ(files.at("BULLETIN.WAL").size(), 32U);
        EXPECT_EQ(files.at("PLAYER.IDX"), "THE SATELLITES ARE OUT TONIGHT\r\n");
        const std::string& world = files.at("LOCATION.DAT");
        ASSERT_EQ(world.size(), WORLD_BYTES);
        std::map<std::string, int> placed;
        for (std::size_t room = 0; room < ROOMS; ++room) {
            const std::string record = world.substr(room * RECORD, RECORD);
            EXPECT_EQ(record.substr(13), std::string(20, '0'));
            // Five two-character slots fill offsets 3 to 12: the enclosed one, then the four that
            // lie open. "00" is an empty slot and is not counted.
            for (std::size_t slot = 3; slot < 13; slot += 2) {
                if (record.substr(slot, 2) != "00") {
                    ++placed[record.substr(slot, 2)];
                }
            }
        }
        ASSERT_EQ(placed.size(), 56U) << now;
        // The map is sorted by code, so these are the counts of the lowest and the highest code,
        // not the smallest and largest counts.
        EXPECT_EQ(placed.begin()->second, 2);
        EXPECT_EQ(placed.rbegin()->second, 4);
        EXPECT_EQ(std::count(files.at("ASCI-MAP").begin(), files.at("ASCI-MAP").end(), '\n'), 144);
    }
    EXPECT_EQ(model_files("2026-12-31 23:59:59").at("BULLETIN.WAL"),
              "New Game Started On 12-31-2026\r\n");
    EXPECT_EQ(model_files("2027-01-01 00:00:00").at("BULLETIN.WAL"),
              "New Game Started On 01-01-2027\r\n");
    EXPECT_EQ(model_files("2026-03-05 12:00:00").at("BULLETIN.WAL"),
              "New Game Started On 03-05-2026\r\n");
}

TEST(GameModel, MapLinesOfTheWorkedRecords) {
    const std::string empty(RECORD, '0');
    const std::string line = model_map_line(1, empty);
    EXPECT_EQ(line, "ROOM 1 EMPTY -  UNLOCKED,  SAFE,  NOTHING ENCLOSED 00 00 00 00 \r\n");
    EXPECT_EQ(line.size(), 63U + 2U);
    // Split by field: furniture, lock and trap; the enclosed code; the four open slots; and the 20
    // zeros that fill the record to 33 characters.
    const std::string cupboard = "3R1"
                                 "12"
                                 "05000000" +
                                 std::string(20, '0');
    const std::string line10 = model_map_line(10, cupboard);
    EXPECT_EQ(line10, "ROOM 10 CUPBOARD - R LOCKED,  TRAPPED, 12 ENCLOSED 05 00 00 00 \r\n");
    EXPECT_EQ(line10.size(), 63U + 2U);
    // Codes outside their tables: no label, a blank lock letter, no trap part.
    const std::string odd = "9 2"
                            "AB" +
                            std::string(28, '0');
    EXPECT_EQ(model_map_line(144, odd), "ROOM 144    LOCKED, AB ENCLOSED 00 00 00 00 \r\n");
}

TEST(GameModel, StepsAppliedToAnOldGameKeepWhatTheyDoNotReach) {
    const ModelRun& run = model_run();
    // The old world is 200 records long, 56 more than the game has rooms, and its filler byte does
    // not occur in a new record, so whatever the steps leave alone can be recognized.
    const ModelFiles old = {{"BULLETIN.WAL", "old wall\r\n"},
                            {"LOCATION.DAT", std::string(200 * RECORD, '\xEE')}};
    // Up to the furnishing's first write: the bulletin and index are new, the world untouched.
    const ModelFiles before_world = files_after_steps(old, run.steps, run.furnishing_opening + 1);
    EXPECT_EQ(before_world.at("BULLETIN.WAL"), model_files().at("BULLETIN.WAL"));
    EXPECT_EQ(before_world.at("PLAYER.IDX"), model_files().at("PLAYER.IDX"));
    EXPECT_EQ(before_world.at("LOCATION.DAT"), old.at("LOCATION.DAT"));
    EXPECT_FALSE(before_world.contains("ASCI-MAP"));
    // A missing world is created at the first opening.
    EXPECT_EQ(files_after_steps({}, run.steps, run.furnishing_opening + 1).at("LOCATION.DAT"), "");
    const ModelFiles whole = model_files(FROZEN_TIME, old);
    EXPECT_EQ(whole.at("LOCATION.DAT"),
              model_files().at("LOCATION.DAT") + std::string(56 * RECORD, '\xEE'));
    // Without a + 1 the count stops just before the second pass opens the file, so the furnishing
    // is complete and no copy has been placed yet.
    const ModelFiles furnished = files_after_steps(old, run.steps, run.second_pass_opening);
    EXPECT_EQ(furnished.at("LOCATION.DAT").substr(0, WORLD_BYTES), run.furnished_world);
}

} // namespace
} // namespace newgame::testing

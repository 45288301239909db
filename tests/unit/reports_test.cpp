/*
 * Checks the text of the reports character by character: numbers as printed, one map line for each
 * room, and the date. room_of builds a record with assign_field, and map_line turns it into a line
 * ending in CR LF, into which the room number goes with its sign position and trailing blank. Odd
 * codes, zero bytes and extreme numbers are included because the text is made in buffers of fixed
 * size.
 */
#include "reports/bulletin_wall.hpp"
#include "reports/map_report.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace newgame {
namespace {

// The floor text is four two-character codes run together, slot i starting at 2 * i, so "05000000"
// puts 05 in the first slot and 00 in the others. It must be eight characters long: a missing code
// would be stored as blanks or make substr throw.
RoomRecord room_of(const std::string& container, const std::string& lock, const std::string& trap,
                   const std::string& enclosed, const std::string& floor) {
    RoomRecord room;
    assign_field(room, CONTAINER, container);
    assign_field(room, LOCK, lock);
    assign_field(room, TRAP, trap);
    assign_field(room, ENCLOSED, enclosed);
    for (std::size_t i = 0; i < FLOOR_ITEMS.size(); ++i) {
        assign_field(room, FLOOR_ITEMS[i], floor.substr(2 * i, 2));
    }
    for (const RecordField& slot : EXTRA_ITEMS) {
        assign_field(room, slot, "99"); // never shown
    }
    return room;
}

TEST(NumberPrintText, SignPositionDigitsAndATrailingBlank) {
    EXPECT_EQ(number_print_text(1).view(), " 1 ");
    EXPECT_EQ(number_print_text(10).view(), " 10 ");
    EXPECT_EQ(number_print_text(144).view(), " 144 ");
    EXPECT_EQ(number_print_text(0).view(), " 0 ");
    EXPECT_EQ(number_print_text(-5).view(), "-5 ");
    // The most negative number has no positive counterpart; long is 32 bits on Windows.
    EXPECT_EQ(number_print_text(std::numeric_limits<long>::min()).view(),
              std::to_string(std::numeric_limits<long>::min()) + " ");
}

struct MapCase {
    int room;
    RoomRecord record;
    std::string line;
};

TEST(MapLine, PiecesChosenByEachFieldAlone) {
    // Lock "0" prints UNLOCKED, other codes print themselves before LOCKED; enclosed "00" prints
    // NOTHING, other codes print as they are. In room 7 the four blanks before LOCKED are the
    // number's trailing blank, a separator, the blank lock letter and the blank that belongs to
    // LOCKED.
    const MapCase cases[] = {
        {1, room_of("0", "0", "0", "00", "00000000"),
         "ROOM 1 EMPTY -  UNLOCKED,  SAFE,  NOTHING ENCLOSED 00 00 00 00 \r\n"},
        {10, room_of("3", "R", "1", "12", "05000000"),
         "ROOM 10 CUPBOARD - R LOCKED,  TRAPPED, 12 ENCLOSED 05 00 00 00 \r\n"},
        {144, room_of("4", "G", "0", "17", "00000000"),
         "ROOM 144 DESK - G LOCKED,  SAFE, 17 ENCLOSED 00 00 00 00 \r\n"},
        // Codes outside their ranges: no container label, no trap part, a blank lock letter.
        {7, room_of("9", " ", "2", "0 ", "01020304"),
         "ROOM 7    LOCKED, 0  ENCLOSED 01 02 03 04 \r\n"},
        {8, room_of("8", "B", "1", "56", "56565656"),
         "ROOM 8 TRUNK - B LOCKED,  TRAPPED, 56 ENCLOSED 56 56 56 56 \r\n"},
    };
    for (const MapCase& c : cases) {
        EXPECT_EQ(map_line(c.room, c.record).view(), c.line);
    }
    // The two sample rooms of the operator's guide: 63 characters before CR LF.
    EXPECT_EQ(cases[0].line.size(), 63U + 2U);
    // Measured on the expected text, which the loop has already matched with the output.
    EXPECT_EQ(cases[1].line.size(), 63U + 2U);
}

TEST(MapLine, EveryContainerLabel) {
    const std::pair<const char*, const char*> labels[] = {
        {"1", "CABINET -"}, {"2", "CLOSET -"},  {"3", "CUPBOARD -"}, {"4", "DESK -"},
        {"5", "DRESSER -"}, {"6", "SHELVES -"}, {"7", "TABLE -"},    {"8", "TRUNK -"},
    };
    for (const auto& [code, label] : labels) {
        const std::string line(map_line(2, room_of(code, "0", "0", "00", "00000000")).view());
        EXPECT_EQ(line, std::string("ROOM 2 ") + label +
                            " UNLOCKED,  SAFE,  NOTHING ENCLOSED 00 00 00 00 \r\n");
    }
}

// Lines are made in buffers of fixed size, and the map in one of 144 of the longest lines.
TEST(MapLine, LongestLinesFitWhole) {
    // CUPBOARD is the longest label, TRAPPED is longer than SAFE, and NOTHING is longer than a
    // two-digit code; with a three-digit room number they add up to LONGEST_MAP_LINE, CR LF
    // included.
    const RoomRecord longest = room_of("3", "R", "1", "00", "01020304");
    EXPECT_EQ(map_line(ROOM_COUNT, longest).view(),
              "ROOM 144 CUPBOARD - R LOCKED,  TRAPPED,  NOTHING ENCLOSED 01 02 03 04 \r\n");
    EXPECT_EQ(map_line(ROOM_COUNT, longest).view().size(), LONGEST_MAP_LINE);
    // With a 32-bit int the number takes 11 characters where " 144" takes 4, so a single line must
    // have room for seven more than LONGEST_MAP_LINE.
    EXPECT_EQ(map_line(std::numeric_limits<int>::min(), longest).view(),
              "ROOM" + std::to_string(std::numeric_limits<int>::min()) +
                  " CUPBOARD - R LOCKED,  TRAPPED,  NOTHING ENCLOSED 01 02 03 04 \r\n");
}

TEST(MapLine, ZeroRecordFromPastTheEndOfTheFile) {
    const RoomRecord zero;
    const std::string line(map_line(3, zero).view());
    // Zero bytes match no code, so label, trap part and NOTHING drop out, while the lock and item
    // bytes are printed as they are. The text is joined from pieces because a literal turned into
    // a string would end at its first zero.
    EXPECT_EQ(line, std::string("ROOM 3  ") + '\0' + " LOCKED, " + std::string(2, '\0') +
                        " ENCLOSED " + std::string(1, '\0') + '\0' + " " + '\0' + '\0' + " " +
                        '\0' + '\0' + " " + '\0' + '\0' + " \r\n");
}

TEST(DateText, MonthDayYear) {
    EXPECT_EQ(date_text({2026, 3, 5}).view(), "03-05-2026");
    EXPECT_EQ(date_text({1999, 12, 31}).view(), "12-31-1999");
    EXPECT_EQ(date_text({2000, 1, 1}).view(), "01-01-2000");
    // The year takes four digits: 812 is filled up to 0812, and 12345 keeps only its last four,
    // 2345.
    EXPECT_EQ(date_text({812, 7, 9}).view(), "07-09-0812");
    EXPECT_EQ(date_text({12345, 10, 31}).view(), "10-31-2345");
}

} // namespace
} // namespace newgame

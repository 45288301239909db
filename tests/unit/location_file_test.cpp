/*
 * Checks the layout and text handling of a 33-byte room record, and two failures of the location
 * file. The record tests work in memory: assign_field pads or cuts text to the field's width, and
 * field_equals then compares against exactly what was stored, padding included. Each file test
 * runs in a child process, which opens the file and then takes one forbidden step; the parent
 * matches the exit code and the reported source line.
 */
#include "death_test_support.hpp"

#include "world/location_file.hpp"

#include <gtest/gtest.h>

#include <string>

namespace newgame {
namespace {

// The length is passed, so zero bytes stay in the string instead of ending it.
std::string bytes_of(const RoomRecord& record) {
    return {record.bytes.data(), record.bytes.size()};
}

TEST(RoomRecordLayout, EighteenFieldsTileTheThirtyThreeBytesInOrder) {
    std::vector<RecordField> fields = {CONTAINER, LOCK, TRAP, ENCLOSED};
    fields.insert(fields.end(), FLOOR_ITEMS.begin(), FLOOR_ITEMS.end());
    fields.insert(fields.end(), EXTRA_ITEMS.begin(), EXTRA_ITEMS.end());
    ASSERT_EQ(fields.size(), 18U);
    std::size_t next = 0;
    // Each offset must equal the sum of the widths before it, so a gap or an overlap fails at the
    // first field it shifts.
    for (const RecordField& field : fields) {
        EXPECT_EQ(field.offset, next);
        next += field.width;
    }
    EXPECT_EQ(next, ROOM_RECORD_LENGTH);
    EXPECT_EQ(FLOOR_ITEMS.front().offset, 5U);
    EXPECT_EQ(EXTRA_ITEMS.front().offset, 13U);
    EXPECT_EQ(EXTRA_ITEMS.back().offset, 31U);
}

// The stored text must be exactly as long as the field is wide, or replacing it would change the
// length of the expected record.
struct AssignCase {
    RecordField field;
    std::string text;
    std::string stored;
};

TEST(AssignField, StoresLeftJustifiedFillsWithBlanksCutsAtWidthAndTouchesNothingElse) {
    const AssignCase cases[] = {
        {CONTAINER, "7", "7"},       {ENCLOSED, "5", "5 "}, {ENCLOSED, "123", "12"},
        {ENCLOSED, "", "  "},        {LOCK, "GX", "G"},     {FLOOR_ITEMS[3], "56", "56"},
        {EXTRA_ITEMS[9], "0", "0 "},
    };
    for (const AssignCase& c : cases) {
        RoomRecord record;
        record.bytes.fill('#');
        assign_field(record, c.field, c.text);
        std::string expected(ROOM_RECORD_LENGTH, '#');
        expected.replace(c.field.offset, c.field.width, c.stored);
        EXPECT_EQ(bytes_of(record), expected) << "text '" << c.text << "'";
    }
    RoomRecord seven;
    assign_field(seven, CONTAINER, "7");
    EXPECT_EQ(seven.bytes[0], 0x37);
}

TEST(FieldComparison, IsByteForByteWithNoTrimmingOrWidening) {
    RoomRecord record;
    assign_field(record, ENCLOSED, "0");
    // The field holds "0 " after padding, so the one-character "0" does not match.
    EXPECT_FALSE(field_equals(record, ENCLOSED, "0"));
    EXPECT_FALSE(field_equals(record, ENCLOSED, "00"));
    EXPECT_TRUE(field_equals(record, ENCLOSED, "0 "));
    assign_field(record, CONTAINER, "0");
    EXPECT_TRUE(field_equals(record, CONTAINER, "0"));
    EXPECT_FALSE(field_equals(record, CONTAINER, "00"));
    // A fresh record holds zero bytes, which equal no code at all.
    const RoomRecord zero;
    for (const char* code : {"0", "1", "8", ""}) {
        EXPECT_FALSE(field_equals(zero, CONTAINER, code)) << code;
    }
    EXPECT_FALSE(field_equals(zero, FLOOR_ITEMS[0], "00"));
}

// The zero matters to comparisons: "7" in a two-byte field would be stored as "7 " and not equal
// "07".
TEST(ItemCodes, AreTwoDigitsWithALeadingZero) {
    EXPECT_EQ(item_code_text(item_code(7)), "07");
    EXPECT_EQ(item_code_text(item_code(10)), "10");
    EXPECT_EQ(item_code_text(item_code(56)), "56");
    EXPECT_EQ(item_code_text(item_code(1)), "01");
}

// Failures end the program with their code and report, so they are checked as exits, each in
// a folder of its own: the report names the step meant, not only a failure of its kind (a
// failed opening would be another).
class LocationFileDeathTest : public testing::InScratchFolder {};

// The steps meant to fail, each on the line that its report names.
// clang-format off
constexpr int READ_BELOW_ONE_LINE = __LINE__ + 1;
void read_below_one() { static_cast<void>(read_room(0)); }
// Each constant must stand directly above its function: a line put between them, even a comment,
// would make __LINE__ + 1 name the wrong line.
constexpr int OPEN_AGAIN_LINE = __LINE__ + 1;
void open_again() { open_location_file(); }
// clang-format on

TEST_F(LocationFileDeathTest, RecordNumberBelowOneIsBadRecordNumber) {
    EXPECT_EXIT(
        {
            testing::report_to_standard_error();
            open_location_file();
            read_below_one();
        },
        ::testing::ExitedWithCode(63),
        testing::report_pattern(FailureCode::bad_record_number, "location_file_test.cpp",
                                READ_BELOW_ONE_LINE));
}

// The first opening must succeed; were it to fail, the report would not name the line of
// open_again.
TEST_F(LocationFileDeathTest, OpeningAnOpenChannelIsFileAlreadyOpen) {
    EXPECT_EXIT(
        {
            testing::report_to_standard_error();
            open_location_file();
            open_again();
        },
        ::testing::ExitedWithCode(55),
        testing::report_pattern(FailureCode::file_already_open, "location_file_test.cpp",
                                OPEN_AGAIN_LINE));
}

} // namespace
} // namespace newgame

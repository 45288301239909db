/*
 * Checks the chain that turns a platform file error into the line a failed run reports. A file
 * error, the step it struck and the use of the channel are sorted into a failure code; the code
 * selects a message and a number, and a location supplies the address printed after them. The
 * report and number checks walk one shared table, DOCUMENTED_FAILURES, so a code absent from it is
 * reached by neither loop. The tests keep no state between them and can run in any order.
 */
#include "failure_messages.hpp"

#include "platform/failure.hpp"
#include "platform/file_failure.hpp"

#include <gtest/gtest.h>

#include <string>

namespace newgame {
namespace {

// The comparison is byte for byte, so the CR LF at both ends and the two blanks before "at" are
// part of the expected format.
TEST(FailureReport, ExactBytesOfTheReportLine) {
    // The first number of the pair goes before the colon. 0x00F3 must come out as 00F3, which pins
    // down both the zero padding to four digits and the capital hex digits.
    EXPECT_EQ(failure_report(FailureCode::path_file_access_error, {0x1A2B, 0x00F3}).view(),
              "\r\nPath/File access error in module TORVALE  at address 1A2B:00F3\r\n");
    // A zero location is still printed in full as 0000:0000; it is neither shortened nor left out.
    EXPECT_EQ(failure_report(FailureCode::disk_full, {0, 0}).view(),
              "\r\nDisk full in module TORVALE  at address 0000:0000\r\n");
}

// The report is made in a buffer of fixed size: the longest message must still fit whole.
TEST(FailureReport, EveryReportFitsWhole) {
    for (const testing::DocumentedFailure& documented : testing::DOCUMENTED_FAILURES) {
        // Copying into a std::string happens while the temporary report still exists, so the
        // comparison below does not depend on the report's lifetime.
        const std::string line(failure_report(documented.code, {0xFFFF, 0xFFFF}).view());
        EXPECT_EQ(line, "\r\n" + std::string(documented.message) +
                            " in module TORVALE  at address FFFF:FFFF\r\n");
    }
}

// Checks both directions: from the code to its number, and from the number back to the message.
// Renumbering an enumerator therefore fails here even if its message stays the same.
TEST(FailureReport, MessagesAndNumbersOfEveryCode) {
    for (const testing::DocumentedFailure& documented : testing::DOCUMENTED_FAILURES) {
        EXPECT_EQ(static_cast<int>(documented.code), documented.number) << documented.message;
        // The lookup starts from the documented number, not from documented.code, so it does not
        // lean on the check above having passed.
        EXPECT_EQ(failure_message(static_cast<FailureCode>(documented.number)), documented.message)
            << documented.number;
    }
}

TEST(FailureLocation, SourceLineAndFileNumberIndependentOfTheDirectory) {
    // The expected offset is read from this same object, so the test holds wherever this line
    // moves in the file.
    const auto here = std::source_location::current();
    const FailureLocation location = failure_location_of(here);
    EXPECT_EQ(location.offset, here.line());
    // Short values are padded on the left: 0xABC gives 0ABC and 0x5 gives 0005.
    EXPECT_EQ(failure_location_text({0xABC, 0x5}).view(), "0ABC:0005");
    // Only the base name counts, so every build machine and platform shows the same value.
    EXPECT_EQ(source_file_number("/home/a/src/world/location_file.cpp"),
              source_file_number("C:\\build\\src\\world\\location_file.cpp"));
    // Without this check, a function that returned one constant for every path would pass the
    // comparison above. It covers this pair of names only.
    EXPECT_NE(source_file_number("location_file.cpp"), source_file_number("map_report.cpp"));
}

// One row of the sorting table: the first three fields are the arguments of failure_for_file_error
// in call order, the last is the code it must return.
struct SortCase {
    FileError error;
    FileStep step;
    ChannelUse use;
    FailureCode code;
};

TEST(FileFailureSorting, PlatformErrorsBecomeTheFailuresOfTheRun) {
    using E = FileError;
    using S = FileStep;
    using K = ChannelUse;
    using C = FailureCode;
    // The error alone does not settle the code. The step matters: no_space gives too_many_files on
    // create but disk_full on write, and out_of_memory on a write to a record file becomes
    // path_file_access_error. The use matters too: no_handles on open gives too_many_files for a
    // text file but path_file_access_error for a record file. Rows that differ in one field only
    // are there to hold these distinctions, so they are not duplicates.
    const SortCase cases[] = {
        {E::path_missing, S::open, K::record_file, C::path_not_found},
        {E::file_missing, S::create, K::record_file, C::path_not_found},
        {E::file_missing, S::create, K::text_file, C::path_not_found},
        {E::no_space, S::create, K::record_file, C::too_many_files},
        {E::no_space, S::create, K::text_file, C::too_many_files},
        {E::no_handles, S::open, K::record_file, C::path_file_access_error},
        {E::no_handles, S::create, K::text_file, C::too_many_files},
        {E::is_directory, S::open, K::record_file, C::path_file_access_error},
        {E::is_directory, S::create, K::text_file, C::path_file_access_error},
        {E::access_denied, S::create, K::text_file, C::path_file_access_error},
        {E::access_denied, S::write, K::record_file, C::path_file_access_error},
        {E::sharing_violation, S::open, K::record_file, C::permission_denied},
        {E::write_protected, S::create, K::text_file, C::permission_denied},
        {E::write_protected, S::write, K::record_file, C::permission_denied},
        {E::no_space, S::write, K::record_file, C::disk_full},
        {E::no_space, S::write, K::text_file, C::disk_full},
        {E::out_of_memory, S::create, K::text_file, C::out_of_memory},
        {E::io_error, S::read, K::record_file, C::device_io_error},
        {E::no_such_unit, S::write, K::text_file, C::device_unavailable},
        {E::not_ready, S::open, K::record_file, C::disk_not_ready},
        {E::write_fault, S::write, K::text_file, C::device_fault},
        {E::unknown_media, S::read, K::record_file, C::disk_media_error},
        {E::other, S::close, K::text_file, C::path_file_access_error},
        {E::other, S::open, K::record_file, C::path_file_access_error},
        // Each kind of error as the file services of both platforms meet it.
        {E::file_missing, S::write, K::record_file, C::path_file_access_error},
        {E::path_missing, S::write, K::record_file, C::path_file_access_error},
        {E::path_missing, S::create, K::text_file, C::path_not_found},
        {E::is_directory, S::write, K::record_file, C::path_file_access_error},
        {E::sharing_violation, S::write, K::record_file, C::permission_denied},
        {E::sharing_violation, S::create, K::text_file, C::permission_denied},
        {E::no_handles, S::write, K::record_file, C::path_file_access_error},
        {E::out_of_memory, S::write, K::record_file, C::path_file_access_error},
        {E::io_error, S::write, K::record_file, C::device_io_error},
        {E::io_error, S::create, K::text_file, C::device_io_error},
        {E::no_such_unit, S::write, K::record_file, C::device_unavailable},
        {E::no_such_unit, S::create, K::text_file, C::device_unavailable},
        {E::not_ready, S::write, K::record_file, C::disk_not_ready},
        {E::not_ready, S::create, K::text_file, C::disk_not_ready},
        {E::unknown_media, S::write, K::record_file, C::disk_media_error},
        {E::unknown_media, S::create, K::text_file, C::disk_media_error},
        {E::other, S::write, K::record_file, C::path_file_access_error},
        {E::other, S::create, K::text_file, C::path_file_access_error},
        {E::path_missing, S::open, K::text_file, C::path_not_found},
        {E::sharing_violation, S::open, K::text_file, C::permission_denied},
        {E::sharing_violation, S::write, K::text_file, C::permission_denied},
        {E::write_protected, S::create, K::record_file, C::permission_denied},
        {E::no_handles, S::create, K::record_file, C::path_file_access_error},
        {E::no_handles, S::open, K::text_file, C::too_many_files},
        {E::access_denied, S::create, K::record_file, C::path_file_access_error},
        {E::not_ready, S::read, K::text_file, C::disk_not_ready},
        {E::not_ready, S::read, K::record_file, C::disk_not_ready},
        {E::write_fault, S::write, K::record_file, C::device_fault},
        {E::no_such_unit, S::open, K::text_file, C::device_unavailable},
        {E::no_such_unit, S::open, K::record_file, C::device_unavailable},
        {E::unknown_media, S::open, K::text_file, C::disk_media_error},
        {E::unknown_media, S::open, K::record_file, C::disk_media_error},
        {E::io_error, S::read, K::text_file, C::device_io_error},
        {E::io_error, S::write, K::text_file, C::device_io_error},
        {E::io_error, S::close, K::text_file, C::device_io_error},
        {E::io_error, S::close, K::record_file, C::device_io_error},
        {E::out_of_memory, S::open, K::text_file, C::out_of_memory},
        {E::out_of_memory, S::open, K::record_file, C::out_of_memory},
        {E::other, S::open, K::text_file, C::path_file_access_error},
        {E::not_trusted, S::open, K::record_file, C::permission_denied},
        {E::not_regular_file, S::open, K::record_file, C::path_file_access_error},
        {E::not_trusted, S::open, K::text_file, C::permission_denied},
        {E::not_regular_file, S::open, K::text_file, C::path_file_access_error},
        {E::not_trusted, S::create, K::record_file, C::permission_denied},
        {E::not_regular_file, S::create, K::record_file, C::path_file_access_error},
        {E::not_trusted, S::create, K::text_file, C::permission_denied},
        {E::not_regular_file, S::create, K::text_file, C::path_file_access_error},
    };
    // EXPECT rather than ASSERT lets the loop go on after a wrong row, so one run lists every
    // mismatch.
    for (const SortCase& c : cases) {
        // The enums are printed as their numeric values; "kind" in this message is the ChannelUse,
        // while the first number is the FileError.
        EXPECT_EQ(failure_for_file_error(c.error, c.step, c.use), c.code)
            << static_cast<int>(c.error) << " step " << static_cast<int>(c.step) << " kind "
            << static_cast<int>(c.use);
    }
}

} // namespace
} // namespace newgame

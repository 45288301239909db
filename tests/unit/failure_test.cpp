#include "platform/failure.hpp"
#include "platform/file_failure.hpp"

#include <gtest/gtest.h>

namespace newgame {
namespace {

TEST(FailureReport, ExactBytesOfTheReportLine) {
    EXPECT_EQ(failure_report(FailureCode::path_file_access_error, {0x1A2B, 0x00F3}),
              "\r\nPath/File access error in module TORVALE  at address 1A2B:00F3\r\n");
    EXPECT_EQ(failure_report(FailureCode::disk_full, {0, 0}),
              "\r\nDisk full in module TORVALE  at address 0000:0000\r\n");
}

TEST(FailureReport, MessagesOfEveryCode) {
    const std::pair<FailureCode, const char*> messages[] = {
        {FailureCode::illegal_function_call, "Illegal function call"},
        {FailureCode::out_of_memory, "Out of memory"},
        {FailureCode::out_of_string_space, "Out of string space"},
        {FailureCode::device_fault, "Device fault"},
        {FailureCode::file_already_open, "File already open"},
        {FailureCode::device_io_error, "Device I/O error"},
        {FailureCode::disk_full, "Disk full"},
        {FailureCode::bad_record_number, "Bad record number"},
        {FailureCode::too_many_files, "Too many files"},
        {FailureCode::device_unavailable, "Device unavailable"},
        {FailureCode::permission_denied, "Permission denied"},
        {FailureCode::disk_not_ready, "Disk not ready"},
        {FailureCode::disk_media_error, "Disk-media error"},
        {FailureCode::path_file_access_error, "Path/File access error"},
        {FailureCode::path_not_found, "Path not found"},
    };
    for (const auto& [code, message] : messages) {
        EXPECT_EQ(failure_message(code), message) << static_cast<int>(code);
    }
}

TEST(FailureLocation, SourceLineAndFileNumberIndependentOfTheDirectory) {
    const auto here = std::source_location::current();
    const FailureLocation location = failure_location_of(here);
    EXPECT_EQ(location.offset, here.line());
    EXPECT_EQ(failure_location_text({0xABC, 0x5}), "0ABC:0005");
    // Only the base name counts, so every build machine and platform shows the same value.
    EXPECT_EQ(source_file_number("/home/a/src/world/location_file.cpp"),
              source_file_number("C:\\build\\src\\world\\location_file.cpp"));
    EXPECT_NE(source_file_number("location_file.cpp"), source_file_number("map_report.cpp"));
}

struct SortCase {
    FileError error;
    FileStep step;
    FileKind kind;
    FailureCode code;
};

TEST(FileFailureSorting, PlatformErrorsBecomeTheFailuresOfTheRun) {
    using E = FileError;
    using S = FileStep;
    using K = FileKind;
    using C = FailureCode;
    const SortCase cases[] = {
        {E::path_missing, S::open, K::location_file, C::path_not_found},
        {E::file_missing, S::create, K::location_file, C::path_not_found},
        {E::file_missing, S::create, K::text_file, C::path_not_found},
        {E::no_space, S::create, K::location_file, C::too_many_files},
        {E::no_space, S::create, K::text_file, C::too_many_files},
        {E::no_handles, S::open, K::location_file, C::path_file_access_error},
        {E::no_handles, S::create, K::text_file, C::too_many_files},
        {E::is_directory, S::open, K::location_file, C::path_file_access_error},
        {E::is_directory, S::create, K::text_file, C::path_file_access_error},
        {E::access_denied, S::create, K::text_file, C::path_file_access_error},
        {E::access_denied, S::write, K::location_file, C::path_file_access_error},
        {E::sharing_violation, S::open, K::location_file, C::permission_denied},
        {E::write_protected, S::create, K::text_file, C::permission_denied},
        {E::write_protected, S::write, K::location_file, C::permission_denied},
        {E::no_space, S::write, K::location_file, C::disk_full},
        {E::no_space, S::write, K::text_file, C::disk_full},
        {E::out_of_memory, S::create, K::text_file, C::out_of_memory},
        {E::io_error, S::read, K::location_file, C::device_io_error},
        {E::no_such_unit, S::write, K::text_file, C::device_unavailable},
        {E::not_ready, S::open, K::location_file, C::disk_not_ready},
        {E::write_fault, S::write, K::text_file, C::device_fault},
        {E::unknown_media, S::read, K::location_file, C::disk_media_error},
        {E::other, S::close, K::text_file, C::path_file_access_error},
        {E::other, S::open, K::location_file, C::path_file_access_error},
    };
    for (const SortCase& c : cases) {
        EXPECT_EQ(failure_for_file_error(c.error, c.step, c.kind), c.code)
            << static_cast<int>(c.error) << " step " << static_cast<int>(c.step) << " kind "
            << static_cast<int>(c.kind);
    }
}

} // namespace
} // namespace newgame

// Windows' error codes, as the file service meets them, end up as the run's failures.
#include "platform/file_failure.hpp"
#include "platform/file_io.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace newgame {
namespace {

struct NativeCase {
    DWORD native;
    FileStep step;
    FailureCode text_file;
    FailureCode location_file;
};

TEST(NativeFileError, WindowsCodesBecomeTheRunsFailures) {
    using enum FailureCode;
    const NativeCase cases[] = {
        {ERROR_PATH_NOT_FOUND, FileStep::open, path_not_found, path_not_found},
        {ERROR_SHARING_VIOLATION, FileStep::open, permission_denied, permission_denied},
        {ERROR_LOCK_VIOLATION, FileStep::write, permission_denied, permission_denied},
        {ERROR_WRITE_PROTECT, FileStep::create, permission_denied, permission_denied},
        {ERROR_TOO_MANY_OPEN_FILES, FileStep::create, too_many_files, path_file_access_error},
        {ERROR_TOO_MANY_OPEN_FILES, FileStep::open, too_many_files, path_file_access_error},
        {ERROR_ACCESS_DENIED, FileStep::create, path_file_access_error, path_file_access_error},
        {ERROR_DISK_FULL, FileStep::write, disk_full, disk_full},
        {ERROR_HANDLE_DISK_FULL, FileStep::write, disk_full, disk_full},
        {ERROR_NOT_READY, FileStep::read, disk_not_ready, disk_not_ready},
        {ERROR_WRITE_FAULT, FileStep::write, device_fault, device_fault},
        {ERROR_BAD_UNIT, FileStep::open, device_unavailable, device_unavailable},
        {ERROR_NOT_DOS_DISK, FileStep::open, disk_media_error, disk_media_error},
        {ERROR_CRC, FileStep::read, device_io_error, device_io_error},
        {ERROR_SEEK, FileStep::read, device_io_error, device_io_error},
        {ERROR_SECTOR_NOT_FOUND, FileStep::write, device_io_error, device_io_error},
        {ERROR_READ_FAULT, FileStep::read, device_io_error, device_io_error},
        {ERROR_GEN_FAILURE, FileStep::close, device_io_error, device_io_error},
        {ERROR_NOT_ENOUGH_MEMORY, FileStep::open, out_of_memory, out_of_memory},
        {ERROR_INVALID_NAME, FileStep::open, path_file_access_error, path_file_access_error},
    };
    for (const NativeCase& c : cases) {
        const FileError error = file_error_from_native(static_cast<long>(c.native));
        EXPECT_EQ(failure_for_file_error(error, c.step, FileKind::text_file), c.text_file)
            << "Windows error " << c.native;
        EXPECT_EQ(failure_for_file_error(error, c.step, FileKind::location_file), c.location_file)
            << "Windows error " << c.native;
    }
    EXPECT_EQ(file_error_from_native(ERROR_SUCCESS), FileError::none);
    EXPECT_EQ(file_error_from_native(ERROR_FILE_NOT_FOUND), FileError::file_missing);
}

// The real file service: a missing file and a missing directory are told apart, reads
// past the end are short and no failure, and a second opening shares the file.
TEST(NativeFileService, OpensReadsAndWritesAtPositions) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("newgame-unit-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(dir);
    const std::string name = (dir / "RECORDS.DAT").string();

    EXPECT_EQ(open_existing_file(name.c_str(), FileAccess::read_write).error,
              FileError::file_missing);
    EXPECT_EQ(open_existing_file((dir / "NOWHERE" / "RECORDS.DAT").string().c_str(),
                                 FileAccess::read_write)
                  .error,
              FileError::path_missing);

    const FileResult created = create_file_keeping_contents(name.c_str());
    ASSERT_EQ(created.error, FileError::none);
    ASSERT_EQ(close_file(created.file), FileError::none);

    const FileResult first = open_existing_file(name.c_str(), FileAccess::read_write);
    const FileResult second = open_existing_file(name.c_str(), FileAccess::read_write);
    ASSERT_EQ(first.error, FileError::none);
    ASSERT_EQ(second.error, FileError::none) << "opened without a sharing restriction";

    const std::string record = "ABCDE";
    const FileResult put = write_file_at(first.file, 40, std::as_bytes(std::span(record)));
    EXPECT_EQ(put.error, FileError::none);
    EXPECT_EQ(put.count, record.size());

    std::string back(8, '#');
    const FileResult got = read_file_at(second.file, 38, std::as_writable_bytes(std::span(back)));
    EXPECT_EQ(got.error, FileError::none);
    ASSERT_EQ(got.count, 7U);
    EXPECT_EQ(back.substr(0, 7), std::string("\0\0ABCDE", 7));
    EXPECT_EQ(read_file_at(second.file, 100, std::as_writable_bytes(std::span(back))).count, 0U);

    EXPECT_EQ(close_file(second.file), FileError::none);
    EXPECT_EQ(close_file(first.file), FileError::none);

    const FileResult emptied = open_or_create_for_writing(name.c_str());
    ASSERT_EQ(emptied.error, FileError::none);
    EXPECT_EQ(fs::file_size(name), 45U); // kept until emptied
    EXPECT_EQ(empty_file(emptied.file), FileError::none);
    EXPECT_EQ(close_file(emptied.file), FileError::none);
    EXPECT_EQ(fs::file_size(name), 0U);
    fs::remove_all(dir);
}

} // namespace
} // namespace newgame

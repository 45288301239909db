// Windows' error codes as the file service sorts them; the failure-code table of the file
// failures tells what each kind becomes.
#include "platform/file_io.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace newgame {
namespace {

TEST(NativeFileError, WindowsCodesBecomeFileErrors) {
    using E = FileError;
    const std::pair<DWORD, FileError> cases[] = {
        {ERROR_PATH_NOT_FOUND, E::path_missing},
        {ERROR_SHARING_VIOLATION, E::sharing_violation},
        {ERROR_LOCK_VIOLATION, E::sharing_violation},
        {ERROR_WRITE_PROTECT, E::write_protected},
        {ERROR_TOO_MANY_OPEN_FILES, E::no_handles},
        {ERROR_ACCESS_DENIED, E::access_denied},
        {ERROR_DISK_FULL, E::no_space},
        {ERROR_HANDLE_DISK_FULL, E::no_space},
        {ERROR_NOT_READY, E::not_ready},
        {ERROR_WRITE_FAULT, E::write_fault},
        {ERROR_BAD_UNIT, E::no_such_unit},
        {ERROR_NOT_DOS_DISK, E::unknown_media},
        {ERROR_CRC, E::io_error},
        {ERROR_SEEK, E::io_error},
        {ERROR_SECTOR_NOT_FOUND, E::io_error},
        {ERROR_READ_FAULT, E::io_error},
        {ERROR_GEN_FAILURE, E::io_error},
        {ERROR_NOT_ENOUGH_MEMORY, E::out_of_memory},
        {ERROR_INVALID_NAME, E::other},
    };
    for (const auto& [native, error] : cases) {
        EXPECT_EQ(file_error_from_native(static_cast<long>(native)), error)
            << "Windows error " << native;
    }
    EXPECT_EQ(file_error_from_native(ERROR_SUCCESS), E::none);
    EXPECT_EQ(file_error_from_native(ERROR_FILE_NOT_FOUND), E::file_missing);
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

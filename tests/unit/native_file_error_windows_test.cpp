// Windows' error codes as the file service sorts them, and the file service itself; the
// failure-code table of the file failures tells what each kind becomes.
#include "platform/file_io.hpp"
#include "platform/file_opening.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace newgame {
namespace {

struct NativeErrorCase {
    const char* condition;
    long native;
    FileError error;
};

constexpr long NONE = -1;

// The Windows column of the rows the Linux build shares: the code and the errno of one
// condition give one FileError.
constexpr NativeErrorCase CASES[] = {
#define NATIVE_ERROR(condition, windows_code, errno_value, file_error)                             \
    {condition, windows_code, FileError::file_error},
#include "native_error_table.hpp"
#undef NATIVE_ERROR
};

TEST(NativeFileError, WindowsCodesBecomeFileErrors) {
    for (const NativeErrorCase& c : CASES) {
        if (c.native != NONE) {
            EXPECT_EQ(file_error_from_native(c.native), c.error)
                << c.condition << ": Windows error " << c.native;
        }
    }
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

    const FileResult created = open_or_create_for_writing(name.c_str());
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

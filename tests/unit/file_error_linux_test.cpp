// The system's error numbers as the file service sorts them. Device-level conditions cannot
// be made for real on a test machine; this table is where their sorting is shown, and the
// failure-code table of the file failures tells what each kind becomes.
#include "platform/file_io.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace newgame {
namespace {

struct NativeErrorCase {
    const char* condition;
    int native;
    FileError error;
};

constexpr int NONE = -1;

// The Linux column of the rows the Windows build shares.
constexpr NativeErrorCase CASES[] = {
#define NATIVE_ERROR(condition, windows, errno_value, file_error)                                  \
    {condition, errno_value, FileError::file_error},
#include "native_error_table.hpp"
#undef NATIVE_ERROR
};

TEST(FileErrorFromNative, ErrnoValuesBecomeFileErrors) {
    for (const NativeErrorCase& c : CASES) {
        if (c.native != NONE) {
            EXPECT_EQ(file_error_from_native(c.native), c.error)
                << c.condition << ": errno " << c.native;
        }
    }
}

} // namespace
} // namespace newgame

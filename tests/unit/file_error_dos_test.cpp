// DOS's error codes as the DOS file service sorts them, run on the host: DOSBox cannot make
// the device-level conditions or a sharing violation, so their sorting is shown here. The
// failure-code table of the file failures tells what each kind becomes.
#include "platform/file_io.hpp"

#include <gtest/gtest.h>

namespace newgame {
namespace {

struct DosErrorCase {
    const char* condition;
    long code; // as the extended error (AH=59h) gives it, or the call on DOS 2
    FileError error;
};

constexpr DosErrorCase CASES[] = {
    {"success", 0, FileError::none},
    {"file not found", 2, FileError::file_missing},
    {"no more files", 18, FileError::file_missing},
    {"path not found", 3, FileError::path_missing},
    {"invalid drive", 15, FileError::path_missing},
    {"too many open files", 4, FileError::no_handles},
    {"access denied", 5, FileError::access_denied},
    {"insufficient memory", 8, FileError::out_of_memory},
    {"write-protected", 19, FileError::write_protected},
    {"unknown unit", 20, FileError::no_such_unit},
    {"drive not ready", 21, FileError::not_ready},
    {"unknown media", 26, FileError::unknown_media},
    {"write fault", 29, FileError::write_fault},
    {"unknown command", 22, FileError::io_error},
    {"data error", 23, FileError::io_error},
    {"bad request length", 24, FileError::io_error},
    {"seek error", 25, FileError::io_error},
    {"sector not found", 27, FileError::io_error},
    {"read fault", 30, FileError::io_error},
    {"general failure", 31, FileError::io_error},
    {"invalid disk change", 34, FileError::io_error},
    {"failed through the device-failure handler", 83, FileError::io_error},
    {"sharing violation", 32, FileError::sharing_violation},
    {"lock violation", 33, FileError::sharing_violation},
    {"sharing buffer exceeded", 36, FileError::sharing_violation},
    {"disk full", 39, FileError::no_space},
    {"cannot make a directory entry", 82, FileError::no_space},
    {"file exists", 80, FileError::already_exists},
    {"invalid function", 1, FileError::other},
    {"invalid handle", 6, FileError::other},
    {"memory blocks destroyed", 7, FileError::other},
    {"invalid access code", 12, FileError::other},
    {"network request not supported", 50, FileError::other},
};

TEST(DosFileErrorFromNative, DosCodesBecomeFileErrors) {
    for (const DosErrorCase& c : CASES) {
        EXPECT_EQ(file_error_from_native(c.code), c.error) << c.condition << ": code " << c.code;
    }
}

} // namespace
} // namespace newgame

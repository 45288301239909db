// DOS's error codes as the DOS file service sorts them, run on the host: DOSBox cannot make
// the device-level conditions or a sharing violation, so their sorting is shown here. The
// failure-code table of the file failures tells what each kind becomes.
#include "platform/dos/device_failure_dos.hpp"
#include "platform/dos/startup_dos.hpp"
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

struct DeviceFailureCase {
    const char* condition;
    std::uint8_t kind; // as the device-failure handler records it
    long extended;     // the extended error after the call, 0 on DOS 2
    FileError error;
};

constexpr DeviceFailureCase DEVICE_CASES[] = {
    {"write-protected", 0x00, 19, FileError::write_protected},
    {"unknown unit", 0x01, 20, FileError::no_such_unit},
    {"drive not ready", 0x02, 21, FileError::not_ready},
    {"drive not ready on DOS 2", 0x02, 0, FileError::not_ready},
    {"drive not ready, the call failed through the handler", 0x02, 83, FileError::not_ready},
    {"unknown command", 0x03, 22, FileError::io_error},
    {"data error", 0x04, 23, FileError::io_error},
    {"bad request length", 0x05, 24, FileError::io_error},
    {"seek error", 0x06, 25, FileError::io_error},
    {"unknown medium", 0x07, 26, FileError::unknown_media},
    {"sector not found", 0x08, 27, FileError::io_error},
    {"printer out of paper", 0x09, 28, FileError::io_error},
    {"write fault", 0x0A, 29, FileError::write_fault},
    {"read fault", 0x0B, 30, FileError::io_error},
    {"general failure", 0x0C, 31, FileError::io_error},
    {"invalid disk change", 0x0F, 34, FileError::io_error},
    {"a kind no DOS names", 0x42, 0, FileError::io_error},
    // DOS reaches the handler for another program's claim too, as a general failure: the
    // extended error names the claim, and it comes first.
    {"sharing violation", 0x0C, 32, FileError::sharing_violation},
    {"lock violation", 0x0C, 33, FileError::sharing_violation},
    {"sharing buffer exceeded", 0x0C, 36, FileError::sharing_violation},
    {"lock violation on a write-protected disk", 0x00, 33, FileError::sharing_violation},
};

TEST(DosFileErrorFromDeviceFailure, RecordedKindsBecomeFileErrors) {
    for (const DeviceFailureCase& c : DEVICE_CASES) {
        EXPECT_EQ(file_error_from_device_failure(c.kind, c.extended), c.error)
            << c.condition << ": kind " << int{c.kind} << ", extended error " << c.extended;
    }
}

// The memory calls of start-up and of the interpreter's return: damaged bookkeeping (7) and
// lack of memory on the second request (8) are the arena's; any other refusal, e.g. an
// invalid block (9), is the far heap's.
TEST(DosMemoryRefusal, ArenaErrorsToldFromTheRest) {
    constexpr struct {
        std::uint16_t error;
        StartupFailure failure;
    } MEMORY_CASES[] = {
        {7, StartupFailure::memory_arena},          {8, StartupFailure::memory_arena},
        {9, StartupFailure::far_heap_corrupt},      {1, StartupFailure::far_heap_corrupt},
        {0xFFFF, StartupFailure::far_heap_corrupt},
    };
    for (const auto& c : MEMORY_CASES) {
        EXPECT_EQ(memory_refusal(c.error), c.failure) << "error " << c.error;
    }
}

} // namespace
} // namespace newgame

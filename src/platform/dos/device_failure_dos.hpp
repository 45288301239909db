// Device failures on DOS: the run's own int 24h handler records what failed and answers so
// that the failing call returns; the file service then sorts the recorded kind.
#pragma once

#include "platform/file_io.hpp"

#include <cstdint>

namespace newgame {

struct DeviceFailure {
    bool seen = false;
    std::uint8_t kind = 0; // the handler's error code: 0 write-protected ... 0Fh disk change
};

// Clears the record, before a call whose failure is to be told apart.
void forget_device_failure();
// What the handler recorded since the last forget_device_failure.
DeviceFailure recorded_device_failure();

// The recorded kind as a file error. A sharing or lock claim that the extended error names
// comes first, since DOS reaches the handler for it too.
FileError file_error_from_device_failure(std::uint8_t kind, long extended_error);

} // namespace newgame

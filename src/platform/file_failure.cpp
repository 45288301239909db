#include "platform/file_failure.hpp"

#include <optional>

namespace newgame {

namespace {

// Device-level conditions mean the same failure whatever the file and the step.
std::optional<FailureCode> device_failure(FileError error) {
    switch (error) {
    case FileError::sharing_violation:
    case FileError::write_protected:
        return FailureCode::permission_denied;
    case FileError::no_such_unit:
        return FailureCode::device_unavailable;
    case FileError::write_fault:
        return FailureCode::device_fault;
    case FileError::not_ready:
        return FailureCode::disk_not_ready;
    case FileError::unknown_media:
        return FailureCode::disk_media_error;
    case FileError::io_error:
        return FailureCode::device_io_error;
    default:
        return std::nullopt;
    }
}

FailureCode failure_at_opening(FileError error, FileStep step, ChannelUse use) {
    switch (error) {
    case FileError::file_missing:
    case FileError::path_missing:
        return FailureCode::path_not_found;
    case FileError::no_handles:
        // Only a text file that cannot be opened for lack of a handle is "Too many files";
        // for the location file that is one more reason an opening fails, an access error.
        return use == ChannelUse::text_file ? FailureCode::too_many_files
                                            : FailureCode::path_file_access_error;
    case FileError::no_space:
        // No room for a new directory entry: "the directory is full".
        return step == FileStep::create || use == ChannelUse::text_file
                   ? FailureCode::too_many_files
                   : FailureCode::path_file_access_error;
    case FileError::out_of_memory:
        return FailureCode::out_of_memory;
    default:
        return FailureCode::path_file_access_error;
    }
}

} // namespace

FailureCode failure_for_file_error(FileError error, FileStep step, ChannelUse use) {
    if (error == FileError::not_trusted) {
        // Another user's link is refused like a file that user keeps to themselves.
        return FailureCode::permission_denied;
    }
    if (const std::optional<FailureCode> device = device_failure(error)) {
        return *device;
    }
    switch (step) {
    case FileStep::open:
    case FileStep::create:
        return failure_at_opening(error, step, use);
    case FileStep::read:
    case FileStep::write:
    case FileStep::close:
        // Only a full medium is "Disk full"; a file that refuses the access is an access error.
        return error == FileError::no_space ? FailureCode::disk_full
                                            : FailureCode::path_file_access_error;
    }
    return FailureCode::path_file_access_error;
}

} // namespace newgame

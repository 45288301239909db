#include "platform/file_failure.hpp"

namespace newgame {

namespace {

// Device-level conditions mean the same failure whatever the file and the step.
bool device_failure(FileError error, FailureCode& code) {
    switch (error) {
    case FileError::sharing_violation:
    case FileError::write_protected:
        code = FailureCode::permission_denied;
        return true;
    case FileError::no_such_unit:
        code = FailureCode::device_unavailable;
        return true;
    case FileError::write_fault:
        code = FailureCode::device_fault;
        return true;
    case FileError::not_ready:
        code = FailureCode::disk_not_ready;
        return true;
    case FileError::unknown_media:
        code = FailureCode::disk_media_error;
        return true;
    case FileError::io_error:
        code = FailureCode::device_io_error;
        return true;
    default:
        return false;
    }
}

FailureCode failure_at_opening(FileError error, FileStep step, FileKind kind) {
    switch (error) {
    case FileError::file_missing:
    case FileError::path_missing:
        return FailureCode::path_not_found;
    case FileError::no_handles:
        // The location file is opened for records, not for text: BASIC sorts a missing
        // handle there as an access error.
        return kind == FileKind::text_file ? FailureCode::too_many_files
                                           : FailureCode::path_file_access_error;
    case FileError::no_space:
        // No room for a new directory entry: "the directory is full".
        return step == FileStep::create || kind == FileKind::text_file
                   ? FailureCode::too_many_files
                   : FailureCode::path_file_access_error;
    case FileError::out_of_memory:
        return FailureCode::out_of_memory;
    default:
        return FailureCode::path_file_access_error;
    }
}

} // namespace

FailureCode failure_for_file_error(FileError error, FileStep step, FileKind kind) {
    if (error == FileError::foreign_link) {
        // Another user's link is refused like a file that user keeps to themselves.
        return FailureCode::permission_denied;
    }
    FailureCode code{};
    if (device_failure(error, code)) {
        return code;
    }
    switch (step) {
    case FileStep::open:
    case FileStep::create:
        return failure_at_opening(error, step, kind);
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

#include "platform/dos/device_failure_dos.hpp"
#include "platform/file_io.hpp"

namespace newgame {

// Sorts a DOS error code, as the extended error (int 21h AH=59h) gives it from DOS 3 on, or
// as the call itself returned it on DOS 2. The codes are the ones Windows inherited, and each
// is sorted as the Windows build sorts the same number.
FileError file_error_from_native(long native_code) {
    switch (native_code) {
    case 0:
        return FileError::none;
    case 2:  // file not found
    case 18: // no more files: a search found nothing
        return FileError::file_missing;
    case 3:  // path not found
    case 15: // invalid drive
        return FileError::path_missing;
    case 4:
        return FileError::no_handles;
    case 5:
        return FileError::access_denied;
    case 8:
        return FileError::out_of_memory;
    case 19:
        return FileError::write_protected;
    case 20:
        return FileError::no_such_unit;
    case 21:
        return FileError::not_ready;
    case 26:
        return FileError::unknown_media;
    case 29:
        return FileError::write_fault;
    case 22: // unknown command to the device
    case 23: // data error (CRC)
    case 24: // bad request structure length
    case 25: // seek error
    case 27: // sector not found
    case 30: // read fault
    case 31: // general failure
    case 34: // invalid disk change
    case 83: // failed through the device-failure handler
        return FileError::io_error;
    case 32: // sharing violation
    case 33: // lock violation
    case 36: // sharing buffer exceeded
        return FileError::sharing_violation;
    case 39: // disk full
    case 82: // no room for a directory entry
        return FileError::no_space;
    case 80: // the file exists (create new file)
        return FileError::already_exists;
    default: // 1 invalid function, 6 invalid handle, 12 invalid access code and the rest
        return FileError::other;
    }
}

// The handler's kinds that the failure table names; every other one (data, seek, sector, read
// fault, general failure, a printer's paper, a disk change) is a device I/O error.
FileError file_error_from_device_failure(std::uint8_t kind, long extended_error) {
    const FileError extended = file_error_from_native(extended_error);
    if (extended == FileError::sharing_violation) {
        return extended;
    }
    switch (kind) {
    case 0x00:
        return FileError::write_protected;
    case 0x01:
        return FileError::no_such_unit;
    case 0x02:
        return FileError::not_ready;
    case 0x07:
        return FileError::unknown_media;
    case 0x0A:
        return FileError::write_fault;
    default:
        return FileError::io_error;
    }
}

} // namespace newgame

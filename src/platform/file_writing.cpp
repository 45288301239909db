#include "platform/file_writing.hpp"

namespace newgame {

namespace {

// The one place where a short write is sorted: the platform stored fewer bytes than it was
// given and named no error, so the medium is full.
FileError error_of_write(const FileResult& written, std::size_t given) {
    if (written.error != FileError::none) {
        return written.error;
    }
    return written.count < given ? FileError::no_space : FileError::none;
}

} // namespace

FileError write_bytes_at(NativeFile file, std::uint64_t offset, std::span<const std::byte> bytes) {
    return error_of_write(write_file_at(file, offset, bytes), bytes.size());
}

FileError write_whole_file(NativeFile file, std::span<const std::byte> bytes) {
    FileResult outcome{FileError::none, file, 0};
    while (outcome.count < bytes.size()) {
        const FileResult result = write_file_at(file, outcome.count, bytes.subspan(outcome.count));
        if (result.error != FileError::none || result.count == 0) {
            outcome.error = result.error;
            break;
        }
        outcome.count += result.count;
    }
    return error_of_write(outcome, bytes.size());
}

} // namespace newgame

// Writing with the file service: a write that stores fewer bytes than it was given, with no
// error from the platform, found the medium full, and both procedures then give
// FileError::no_space.
#pragma once

#include "platform/file_io.hpp"

#include <cstdint>
#include <span>

namespace newgame {

// One write of the bytes at the offset.
FileError write_bytes_at(NativeFile file, std::uint64_t offset, std::span<const std::byte> bytes);
// Writes all the bytes at the start of the file: after a write that stores part of the rest
// comes another, until all is stored or a write stores nothing.
FileError write_whole_file(NativeFile file, std::span<const std::byte> bytes);

} // namespace newgame

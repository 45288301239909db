// Sorting of the file service's errors into the failures of the run.
#pragma once

#include "platform/failure.hpp"
#include "platform/file_io.hpp"

namespace newgame {

enum class FileKind : std::uint8_t { location_file, text_file };
enum class FileStep : std::uint8_t { open, create, read, write, close };

FailureCode failure_for_file_error(FileError error, FileStep step, FileKind kind);

} // namespace newgame

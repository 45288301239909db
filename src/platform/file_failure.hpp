// Sorting of the file service's errors into the failures of the run.
#pragma once

#include "platform/failure.hpp"
#include "platform/file_io.hpp"

namespace newgame {

// What a channel is used for: a file of records, read and written at once, or a text file,
// assembled in memory and written at closing.
enum class ChannelUse : std::uint8_t { closed, record_file, text_file };
enum class FileStep : std::uint8_t { open, create, read, write, close };

// The failure of a step on a file of that use (record_file or text_file).
FailureCode failure_for_file_error(FileError error, FileStep step, ChannelUse use);

} // namespace newgame

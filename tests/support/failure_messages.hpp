// The failure codes of the run and their messages as the operator's documentation lists
// them, written out once here, apart from the program's own table.
#pragma once

#include "platform/failure.hpp"

#include <array>
#include <string_view>

namespace newgame::testing {

struct DocumentedFailure {
    int number;       // the code, as the exit status shows it
    FailureCode code; // the program's name for it
    std::string_view message;
};

inline constexpr std::array<DocumentedFailure, 15> DOCUMENTED_FAILURES = {{
    {5, FailureCode::illegal_function_call, "Illegal function call"},
    {7, FailureCode::out_of_memory, "Out of memory"},
    {14, FailureCode::out_of_string_space, "Out of string space"},
    {25, FailureCode::device_fault, "Device fault"},
    {55, FailureCode::file_already_open, "File already open"},
    {57, FailureCode::device_io_error, "Device I/O error"},
    {61, FailureCode::disk_full, "Disk full"},
    {63, FailureCode::bad_record_number, "Bad record number"},
    {67, FailureCode::too_many_files, "Too many files"},
    {68, FailureCode::device_unavailable, "Device unavailable"},
    {70, FailureCode::permission_denied, "Permission denied"},
    {71, FailureCode::disk_not_ready, "Disk not ready"},
    {72, FailureCode::disk_media_error, "Disk-media error"},
    {75, FailureCode::path_file_access_error, "Path/File access error"},
    {76, FailureCode::path_not_found, "Path not found"},
}};

} // namespace newgame::testing

// The failure stop: the one place where a failing operation ends the run.
#pragma once

#include "platform/fixed_text.hpp"

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string_view>

namespace newgame {

// The failure codes and their fixed messages; the code itself is never shown.
enum class FailureCode : std::uint8_t {
    illegal_function_call = 5,
    out_of_memory = 7,
    out_of_string_space = 14,
    device_fault = 25,
    file_already_open = 55,
    device_io_error = 57,
    disk_full = 61,
    bad_record_number = 63,
    too_many_files = 67,
    device_unavailable = 68,
    permission_denied = 70,
    disk_not_ready = 71,
    disk_media_error = 72,
    path_file_access_error = 75,
    path_not_found = 76,
};

// Where a failing operation stands: the source file as a 16-bit number and its line.
struct FailureLocation {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
};

// The longest message, "Path/File access error", has 22 characters.
constexpr std::size_t LONGEST_FAILURE_MESSAGE = 22;
// "XXXX:XXXX".
constexpr std::size_t LOCATION_TEXT_LENGTH = 9;
// CR LF, the message, " in module TORVALE  at address ", the location, CR LF.
constexpr std::size_t LONGEST_REPORT_LINE =
    2 + LONGEST_FAILURE_MESSAGE + 31 + LOCATION_TEXT_LENGTH + 2;
using LocationText = FixedText<LOCATION_TEXT_LENGTH>;
using ReportLine = FixedText<LONGEST_REPORT_LINE>;

std::string_view failure_message(FailureCode code);
// A 16-bit number for a source file, from its base name alone.
std::uint16_t source_file_number(std::string_view path);
FailureLocation failure_location_of(const std::source_location& where);
// "XXXX:XXXX" in capital hexadecimal, leading zeros kept.
LocationText failure_location_text(FailureLocation location);
// The whole report line with its leading and trailing CR LF.
ReportLine failure_report(FailureCode code, FailureLocation location);

// Writes the report, closes every open channel with what it holds, waits for a key at
// the console and ends the program with the failure code as its exit status.
[[noreturn]] void fail_run(FailureCode code, const std::source_location& where);
// The normal end of a run: exit status 0, nothing written.
[[noreturn]] void end_run();

} // namespace newgame

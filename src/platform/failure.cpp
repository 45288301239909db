#include "platform/failure.hpp"

#include "platform/channels.hpp"
#include "platform/console.hpp"
#include "platform/startup.hpp"

#include <cstdio>
#include <cstdlib>

namespace newgame {

namespace {

constexpr std::string_view MODULE_NAME_FIELD = "TORVALE "; // exactly 8 characters

} // namespace

std::string_view failure_message(FailureCode code) {
    switch (code) {
    case FailureCode::illegal_function_call:
        return "Illegal function call";
    case FailureCode::out_of_memory:
        return "Out of memory";
    case FailureCode::out_of_string_space:
        return "Out of string space";
    case FailureCode::device_fault:
        return "Device fault";
    case FailureCode::file_already_open:
        return "File already open";
    case FailureCode::device_io_error:
        return "Device I/O error";
    case FailureCode::disk_full:
        return "Disk full";
    case FailureCode::bad_record_number:
        return "Bad record number";
    case FailureCode::too_many_files:
        return "Too many files";
    case FailureCode::device_unavailable:
        return "Device unavailable";
    case FailureCode::permission_denied:
        return "Permission denied";
    case FailureCode::disk_not_ready:
        return "Disk not ready";
    case FailureCode::disk_media_error:
        return "Disk-media error";
    case FailureCode::path_file_access_error:
        return "Path/File access error";
    case FailureCode::path_not_found:
        return "Path not found";
    }
    return "Path/File access error";
}

// FNV-1a of the file's base name, folded to 16 bits: the same number on every build
// machine and platform, whatever the directory the sources were compiled from.
std::uint16_t source_file_number(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        path.remove_prefix(slash + 1);
    }
    std::uint32_t hash = 2166136261U;
    for (const char c : path) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619U;
    }
    return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFFU));
}

FailureLocation failure_location_of(const std::source_location& where) {
    return FailureLocation{source_file_number(where.file_name()),
                           static_cast<std::uint16_t>(where.line() & 0xFFFFU)};
}

std::string failure_location_text(FailureLocation location) {
    char text[10];
    std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(location.segment),
                  static_cast<unsigned>(location.offset));
    return text;
}

std::string failure_report(FailureCode code, FailureLocation location) {
    std::string report = "\r\n";
    report += failure_message(code);
    report += " in ";
    report += "module ";
    report += MODULE_NAME_FIELD;
    report += " at address ";
    report += failure_location_text(location);
    report += "\r\n";
    return report;
}

void fail_run(FailureCode code, const std::source_location& where) {
    write_standard_output(failure_report(code, failure_location_of(where)));
    close_every_channel();
    const ConsoleFlags& flags = console_flags();
    if (flags.input_is_console && flags.output_is_console) {
        wait_for_key_to_return();
    }
    // A failed run ends with its failure code, so that a script can tell it from a good run.
    std::_Exit(static_cast<int>(code));
}

void end_run() {
    close_every_channel();
    std::_Exit(EXIT_SUCCESS);
}

} // namespace newgame

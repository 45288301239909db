#include "platform/failure.hpp"

#include "platform/channels.hpp"
#include "platform/contract.hpp"

#include <cstdlib>

namespace newgame {

namespace {

constexpr std::string_view MODULE_NAME_FIELD = "TORVALE "; // exactly 8 characters
template <std::size_t CAPACITY>
void append(FixedText<CAPACITY>& text, std::string_view piece) {
    append_text(text, piece);
}

template <std::size_t CAPACITY>
void append_hex_word(FixedText<CAPACITY>& text, std::uint16_t word) {
    constexpr std::string_view DIGITS = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) {
        append_char(text, DIGITS[(static_cast<unsigned>(word) >> shift) & 0xFU]);
    }
}

template <std::size_t CAPACITY>
void append_location(FixedText<CAPACITY>& text, FailureLocation location) {
    append_hex_word(text, location.segment);
    append(text, ":");
    append_hex_word(text, location.offset);
}

} // namespace

ReportLine failure_report(FailureCode code, FailureLocation location) {
    ReportLine report;
    append(report, "\r\n");
    append(report, failure_message(code));
    append(report, " in ");
    append(report, "module ");
    append(report, MODULE_NAME_FIELD);
    append(report, " at address ");
    append_location(report, location);
    append(report, "\r\n");
    return report;
}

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

LocationText failure_location_text(FailureLocation location) {
    LocationText text;
    append_location(text, location);
    return text;
}

void fail_run(FailureCode code, const std::source_location& where) {
    // Built without taking memory: the report must get out when memory is what ran out.
    const ReportLine report = failure_report(code, failure_location_of(where));
    write_standard_output(report.view());
    close_every_channel();
    // The runs' turn is this system's own addition to the failure stop: it is given up as soon
    // as the files are whole, so that a failed run waiting for its key holds up no other run.
    if constexpr (RUNS_NEED_A_TURN) {
        release_runs_turn();
    }
    const ConsoleFlags& flags = console_flags();
    if (flags.input_is_console && flags.output_is_console) {
        wait_for_key_to_return();
    }
    release_platform();
    // A failed run ends with its failure code, so that a script can tell it from a good run.
    end_program(static_cast<int>(code));
}

void end_run() {
    close_every_channel();
    if constexpr (RUNS_NEED_A_TURN) {
        release_runs_turn();
    }
    release_platform();
    // Ends at once, as the failure stop does: the files are closed and start-up's settings
    // given back above, and console output is never buffered, so nothing is left to flush;
    // no exit handler or static destructor is to run once the files are whole.
    end_program(EXIT_SUCCESS);
}

} // namespace newgame

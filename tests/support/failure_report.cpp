#include "failure_report.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

namespace newgame::testing {

std::string_view expected_message(FailureCode code) {
    using C = FailureCode;
    static constexpr std::pair<C, std::string_view> MESSAGES[] = {
        {C::illegal_function_call, "Illegal function call"},
        {C::out_of_memory, "Out of memory"},
        {C::out_of_string_space, "Out of string space"},
        {C::device_fault, "Device fault"},
        {C::file_already_open, "File already open"},
        {C::device_io_error, "Device I/O error"},
        {C::disk_full, "Disk full"},
        {C::bad_record_number, "Bad record number"},
        {C::too_many_files, "Too many files"},
        {C::device_unavailable, "Device unavailable"},
        {C::permission_denied, "Permission denied"},
        {C::disk_not_ready, "Disk not ready"},
        {C::disk_media_error, "Disk-media error"},
        {C::path_file_access_error, "Path/File access error"},
        {C::path_not_found, "Path not found"},
    };
    for (const auto& [known, message] : MESSAGES) {
        if (known == code) {
            return message;
        }
    }
    ADD_FAILURE() << "no message known for failure " << static_cast<int>(code);
    return "";
}

std::string expect_failure(const ProgramRun& run, FailureCode code, const char* source_file,
                           const std::string& interpreter_said) {
    EXPECT_EQ(run.exit_status, static_cast<int>(code)) << run.output << run.errors;
    char file_number[8];
    std::snprintf(file_number, sizeof file_number, "%04X",
                  static_cast<unsigned>(source_file_number(source_file)));
    const std::string head = interpreter_said + "\r\n" + std::string(expected_message(code)) +
                             " in module TORVALE  at address " + file_number + ":";
    EXPECT_EQ(run.output.substr(0, head.size()), head) << run.output;
    if (run.output.size() <= head.size()) {
        ADD_FAILURE() << "no place after the report's address: " << run.output;
        return "";
    }
    // The line within the file: four capital hexadecimal digits, then the line's end.
    const std::string rest = run.output.substr(head.size());
    EXPECT_EQ(rest.size(), 6U) << run.output;
    EXPECT_EQ(rest.find_first_not_of("0123456789ABCDEF"), 4U) << run.output;
    EXPECT_EQ(rest.substr(4), "\r\n") << run.output;
    return std::string(file_number) + ":" + rest.substr(0, 4);
}

} // namespace newgame::testing

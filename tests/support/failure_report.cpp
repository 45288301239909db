#include "failure_report.hpp"

#include "failure_messages.hpp"
#include "file_helpers.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace newgame::testing {

std::string_view expected_message(FailureCode code) {
    for (const DocumentedFailure& known : DOCUMENTED_FAILURES) {
        if (known.code == code) {
            return known.message;
        }
    }
    ADD_FAILURE() << "no message known for failure " << static_cast<int>(code);
    return "";
}

namespace {

constexpr const char* HEX_DIGITS = "0123456789ABCDEF";

// Four capital hexadecimal digits at the start of `text`.
bool four_digits(const std::string& text) {
    return text.size() >= 4 && text.substr(0, 4).find_first_not_of(HEX_DIGITS) == std::string::npos;
}

// `file_number` empty: any file.
std::string expect_report(const ProgramRun& run, FailureCode code, const std::string& file_number,
                          const std::string& interpreter_said) {
    EXPECT_EQ(run.exit_status, static_cast<int>(code)) << run.output << run.errors;
    const std::string head = interpreter_said + "\r\n" + std::string(expected_message(code)) +
                             " in module TORVALE  at address ";
    EXPECT_EQ(run.output.substr(0, head.size()), head) << run.output;
    // The place: the file's four digits, a colon, the line's four digits, the line's end.
    const std::string place = run.output.size() > head.size() ? run.output.substr(head.size()) : "";
    if (place.size() != 11 || !four_digits(place) || place[4] != ':' ||
        !four_digits(place.substr(5)) || place.substr(9) != "\r\n") {
        ADD_FAILURE() << "no place XXXX:XXXX and line end after the report's address: "
                      << run.output;
        return "";
    }
    if (!file_number.empty()) {
        EXPECT_EQ(place.substr(0, 4), file_number) << run.output;
    }
    return place.substr(0, 9);
}

} // namespace

// The first half of a report's address for each source file a failure is reported from,
// written out here rather than worked out by the program's own formula (whose unit test is
// in failure_test.cpp): a report that names another file fails the test.
struct SourceFileNumber {
    std::string_view file;
    const char* number;
};
constexpr SourceFileNumber SOURCE_FILE_NUMBERS[] = {
    {"bulletin_wall.cpp", "6DDA"}, {"furnish_rooms.cpp", "85EC"}, {"location_file.cpp", "B3F5"},
    {"map_report.cpp", "830D"},    {"place_items.cpp", "1932"},   {"run_new_game.cpp", "8633"},
    {"startup.cpp", "DB43"},
};

std::string expect_failure(const ProgramRun& run, FailureCode code, const char* source_file,
                           const std::string& interpreter_said) {
    for (const SourceFileNumber& known : SOURCE_FILE_NUMBERS) {
        if (known.file == source_file) {
            return expect_report(run, code, known.number, interpreter_said);
        }
    }
    ADD_FAILURE() << "no number known for the source file " << source_file;
    return expect_report(run, code, "", interpreter_said);
}

std::string expect_failure_anywhere(const ProgramRun& run, FailureCode code,
                                    const std::string& interpreter_said) {
    return expect_report(run, code, "", interpreter_said);
}

void expect_good_run(const ProgramRun& run, const std::filesystem::path& dir,
                     const std::vector<std::string>& others) {
    EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
    EXPECT_EQ(run.output, "");
    std::vector<std::string> names = LISTED_RUN_FILES;
    names.insert(names.end(), others.begin(), others.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(directory_listing(dir), names);
}

} // namespace newgame::testing

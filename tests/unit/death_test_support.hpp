// What the unit tests' death tests share: a scratch folder of their own to work in, so that
// the files a failing step makes or leaves stay in the tests' temporary folder, and the
// report line that the failure stop writes, sent where the death test reads it.
#pragma once

#include "platform/failure.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace newgame::testing {

// Each test in a fresh folder below the temporary folder (the build tree's, on Linux), as the
// current directory; removed afterwards with whatever the test's steps left in it. The folder
// is named after the test, so that a death test's child that runs the test afresh (as on
// Windows) works in the folder that the test then looks at.
class InScratchFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::temp_directory_path() /
                  (std::string("newgame-unit-") + test->test_suite_name() + "." + test->name());
        if (!::testing::internal::InDeathTestChild()) {
            std::filesystem::remove_all(folder_);
        }
        std::filesystem::create_directories(folder_);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

  private:
    std::filesystem::path folder_;
    std::filesystem::path previous_;
};

// In a death test's child: the failure stop's report goes to standard output, which the test
// does not read; it is sent to standard error instead.
inline void report_to_standard_error() {
#if defined(_WIN32)
    SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
#else
    dup2(STDERR_FILENO, STDOUT_FILENO);
#endif
}

// The report line of `code` raised by the step called at `line` of the test's source file
// (its base name): the step's callers name themselves as where it stands.
inline std::string report_pattern(FailureCode code, const char* source_file, int line) {
    const std::string location(
        failure_location_text(
            FailureLocation{source_file_number(source_file), static_cast<std::uint16_t>(line)})
            .view());
    // Only letters, digits, blanks, a colon and a slash: one pattern in every dialect.
    return std::string(failure_message(code)) + " in module TORVALE  at address " + location;
}

} // namespace newgame::testing

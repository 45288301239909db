// The checks of how a run ended: in a failure report, or as a good run.
#pragma once

#include "game_files.hpp"
#include "program_run.hpp"

#include "platform/failure.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace newgame::testing {

// The message an operator reads for each failure, written out independently of the program.
std::string_view expected_message(FailureCode code);

// Checks that the run ended with `code` as its exit status and that its output is exactly
// what the interpreter said, then the report of `code` at a place in `source_file` (any
// line). Gives the place, "XXXX:XXXX", for comparisons between runs; empty when the output
// holds no report.
std::string expect_failure(const ProgramRun& run, FailureCode code, const char* source_file,
                           const std::string& interpreter_said = NOTHING_TO_DELETE);
// The same for a failure that may arise in any source file: the place is any four capital
// hexadecimal digits, a colon and four more.
std::string expect_failure_anywhere(const ProgramRun& run, FailureCode code,
                                    const std::string& interpreter_said = NOTHING_TO_DELETE);

// A good run: exit status 0, nothing on standard output, and in the directory exactly the
// four game files and the names in `others`.
void expect_good_run(const ProgramRun& run, const std::filesystem::path& dir,
                     const std::vector<std::string>& others = {});

} // namespace newgame::testing

// The command line: newgame takes no arguments, but answers the usual questions about
// itself, and refuses anything else before it touches a file or starts the interpreter.
#pragma once

#include <optional>

namespace newgame {

// Nothing when there are no arguments and the run goes on. Otherwise it has answered on
// standard output (--help, -h, --version) or refused on standard error, naming the
// argument, and gives the exit status: 0 for an answer, 2 for a refusal, 1 when the answer
// could not be written (said on standard error).
std::optional<int> answer_command_line(int argc, const char* const* argv);

} // namespace newgame

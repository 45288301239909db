#include "platform/file_io.hpp"
#include "platform/shell.hpp"
#include "platform/utf16_text.hpp"
#include "platform/windows/last_error_windows.hpp"
#include "platform/windows/startup_windows.hpp"
#include "platform/windows/wide_text_windows.hpp"
#include "platform/windows_command_line.hpp"

#include <windows.h>

#include <algorithm>
#include <cwchar>

namespace newgame {

namespace {

// Without a COMSPEC entry a DOS system starts the interpreter in the root of the current
// drive. Windows spells its own entry "ComSpec", which the exact spelling never matches, and
// a 64-bit program cannot start a \COMMAND.COM even where one exists; so the fallback is the
// system's own interpreter, cmd.exe in the system directory, as the Linux build falls back
// to the interpreter it ships. A system directory longer than MAX_PATH could name no
// startable interpreter: the place is then told as unknown.
bool default_interpreter(std::span<char> into) {
    constexpr std::wstring_view PROGRAM = L"\\cmd.exe";
    wchar_t path[MAX_PATH + PROGRAM.size()];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0) {
        return utf8_from_wide(L"\\COMMAND.COM", into) != TEXT_TOO_LONG;
    }
    if (length >= MAX_PATH) {
        return false;
    }
    std::copy(PROGRAM.begin(), PROGRAM.end(), path + length);
    return utf8_from_wide(std::wstring_view(path, length + PROGRAM.size()), into) != TEXT_TOO_LONG;
}

// newgame started without a console window (detached, from a service or a window program):
// the interpreter then gets a console of its own that is never shown, instead of one that
// flashes up, and writes where newgame's own standard handles lead, not into that console.
void start_without_window(STARTUPINFOW& startup, DWORD& flags) {
    if (GetConsoleWindow() != nullptr) {
        return;
    }
    flags |= CREATE_NO_WINDOW;
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
}

} // namespace

bool default_interpreter_path(int candidate, std::span<char> into) {
    if (candidate > 0) {
        return false;
    }
    if (!default_interpreter(into)) {
        into[0] = '\0';
    }
    return true;
}

namespace {

// The environment as Windows bounds it: the whole block of a process at most 32,767
// characters on the older systems, and every entry at most that long on all of them, so an
// operator's block stays far below these sizes. An entry that does not fit whole, with all
// that follows it, is left out of the list, never cut: the run then knows no COMSPEC past that
// point and starts the system's own interpreter, as without one.
constexpr std::size_t ENVIRONMENT_TEXT_LIMIT = 3 * 32767 * 2;
constexpr std::size_t ENVIRONMENT_ENTRY_LIMIT = 4096;

struct EnvironmentList {
    char text[ENVIRONMENT_TEXT_LIMIT];
    const char* entries[ENVIRONMENT_ENTRY_LIMIT + 1];
    bool read;
};

EnvironmentList environment;

void read_environment() {
    wchar_t* const block = GetEnvironmentStringsW();
    std::size_t used = 0;
    std::size_t count = 0;
    for (const wchar_t* entry = block;
         entry != nullptr && *entry != L'\0' && count < ENVIRONMENT_ENTRY_LIMIT;
         entry += std::wcslen(entry) + 1) {
        const std::size_t length =
            utf8_from_wide(entry, std::span<char>(environment.text).subspan(used));
        if (length == TEXT_TOO_LONG) {
            break;
        }
        environment.entries[count++] = environment.text + used;
        used += length + 1;
    }
    environment.entries[count] = nullptr;
    if (block != nullptr) {
        FreeEnvironmentStringsW(block);
    }
}

} // namespace

// Read once, on first use, and kept as UTF-8; the run never changes its own environment.
const char* const* process_environment() {
    if (!environment.read) {
        read_environment();
        environment.read = true;
    }
    return environment.entries;
}

const char* process_comspec() {
    return comspec_from_environment(process_environment());
}

// The interpreter is named twice, by the name that was checked with '\' for every '/': as the
// program file, so that no search path is consulted, and in quotes as the first word of its
// command line. A path that cannot name it (see interpreter_path_as_started and
// startable_interpreter_path) is refused before anything is started, like a missing program.
InterpreterStart start_interpreter_and_wait(const ChosenInterpreter& chosen,
                                            std::string_view command_text) {
    static char16_t path[INTERPRETER_PATH_LIMIT + 1];
    const std::size_t path_length = utf16_from_utf8(std::string_view(chosen.path), std::span(path));
    if (path_length == TEXT_TOO_LONG ||
        !interpreter_path_as_started(std::span(path, path_length)) ||
        !startable_interpreter_path(std::u16string_view(path, path_length))) {
        return InterpreterStart::cannot_start;
    }
    static char16_t line[INTERPRETER_LINE_LIMIT];
    const std::size_t line_length = interpreter_command_line(
        std::u16string_view(path, path_length), chosen.shipped, command_text, std::span(line));
    if (line_length == TEXT_TOO_LONG) {
        return InterpreterStart::cannot_start;
    }
    static wchar_t interpreter[INTERPRETER_PATH_LIMIT + 1];
    static wchar_t command_line[INTERPRETER_LINE_LIMIT];
    std::copy(path, path + path_length + 1, interpreter);
    std::copy(line, line + line_length + 1, command_line);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    DWORD flags = 0;
    start_without_window(startup, flags);
    PROCESS_INFORMATION process{};
    // The interpreter gets the error mode that the operator gave newgame, not newgame's own.
    // No environment block given: it gets a copy of this program's own. No directory given:
    // it works in this program's current directory.
    SetErrorMode(operator_error_mode());
    const BOOL started = CreateProcessW(interpreter, command_line, nullptr, nullptr, TRUE, flags,
                                        nullptr, nullptr, &startup, &process);
    const DWORD error = last_error();
    SetErrorMode(run_error_mode());
    if (started == 0) {
        // Lack of memory, of system resources or of commitment is sorted as for the files.
        return file_error_from_native(static_cast<long>(error)) == FileError::out_of_memory
                   ? InterpreterStart::out_of_memory
                   : InterpreterStart::cannot_start;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return InterpreterStart::started;
}

} // namespace newgame

#include "platform/file_io.hpp"
#include "platform/interpreter_command_line.hpp"
#include "platform/last_error_windows.hpp"
#include "platform/shell.hpp"
#include "platform/startup_windows.hpp"
#include "platform/wide_text.hpp"
#include "platform/wide_text_windows.hpp"

#include <windows.h>

#include <cwchar>
#include <vector>

namespace newgame {

namespace {

// Without a COMSPEC entry a DOS system starts the interpreter in the root of the current
// drive. Windows spells its own entry "ComSpec", which the exact spelling never matches, and
// a 64-bit program cannot start a \COMMAND.COM even where one exists; so the fallback is the
// system's own interpreter, cmd.exe in the system directory, as the Linux build falls back
// to the interpreter it ships.
std::wstring default_interpreter() {
    std::vector<wchar_t> directory(MAX_PATH);
    for (;;) {
        const UINT length =
            GetSystemDirectoryW(directory.data(), static_cast<UINT>(directory.size()));
        if (length == 0) {
            return L"\\COMMAND.COM";
        }
        if (length < directory.size()) {
            return std::wstring(directory.data(), length) + L"\\cmd.exe";
        }
        directory.resize(length); // too small: the length asked for includes the terminator
    }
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
    const std::string name = utf8_from_wide(default_interpreter());
    into[0] = '\0';
    if (name.size() < into.size()) {
        name.copy(into.data(), name.size());
        into[name.size()] = '\0';
    }
    return true;
}

// Read once, on first use, and kept as UTF-8; the run never changes its own environment.
const char* const* process_environment() {
    static std::vector<std::string> entries;
    static std::vector<const char*> list;
    if (list.empty()) {
        if (wchar_t* block = GetEnvironmentStringsW(); block != nullptr) {
            for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
                entries.push_back(utf8_from_wide(entry));
            }
            FreeEnvironmentStringsW(block);
        }
        for (const std::string& entry : entries) {
            list.push_back(entry.c_str());
        }
        list.push_back(nullptr);
    }
    return list.data();
}

// The interpreter is named twice: as the program file, so that no search path is consulted,
// and in quotes as the first word of its command line. A path that cannot name it (see
// startable_interpreter_path) is refused before anything is started, like a missing program.
InterpreterStart start_interpreter_and_wait(const FixedInterpreter& fixed,
                                            std::string_view command_text) {
    const std::u16string path = utf16_from_utf8(fixed.path);
    if (!startable_interpreter_path(path)) {
        return InterpreterStart::cannot_start;
    }
    const std::wstring interpreter = wide_from_utf16(path);
    std::wstring command_line =
        wide_from_utf16(interpreter_command_line(path, fixed.shipped, command_text));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    DWORD flags = 0;
    start_without_window(startup, flags);
    PROCESS_INFORMATION process{};
    // The interpreter gets the error mode that the operator gave newgame, not newgame's own.
    // No environment block given: it gets a copy of this program's own. No directory given:
    // it works in this program's current directory.
    SetErrorMode(operator_error_mode());
    const BOOL started = CreateProcessW(interpreter.c_str(), command_line.data(), nullptr, nullptr,
                                        TRUE, flags, nullptr, nullptr, &startup, &process);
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

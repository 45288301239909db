#include "platform/shell_windows.hpp"
#include "platform/shell.hpp"
#include "platform/startup_windows.hpp"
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

} // namespace

std::wstring interpreter_command_line(std::wstring_view interpreter, bool system_interpreter,
                                      std::string_view command_text) {
    std::wstring line = L"\"";
    line += interpreter;
    line += L"\"";
    if (!command_text.empty()) { // an empty text gives an empty command, without "/C"
        line += system_interpreter ? L" /D /C " : L" /C ";
        line += wide_from_utf8(command_text);
    }
    return line;
}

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
// and in quotes as the first word of its command line. A name with a quote in it cannot be
// quoted there, and no Windows file has one: such an interpreter cannot be started.
InterpreterStart start_interpreter_and_wait(const FixedInterpreter& fixed,
                                            std::string_view command_text) {
    const std::wstring interpreter = wide_from_utf8(fixed.path);
    if (interpreter.find(L'"') != std::wstring::npos) {
        return InterpreterStart::cannot_start;
    }
    std::wstring command_line = interpreter_command_line(interpreter, fixed.shipped, command_text);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The interpreter gets the error mode that the operator gave newgame, not newgame's own.
    // No environment block given: it gets a copy of this program's own. No directory given:
    // it works in this program's current directory.
    SetErrorMode(operator_error_mode());
    const BOOL started = CreateProcessW(interpreter.c_str(), command_line.data(), nullptr, nullptr,
                                        TRUE, 0, nullptr, nullptr, &startup, &process);
    const DWORD error = GetLastError();
    SetErrorMode(run_error_mode());
    if (started == 0) {
        return error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY
                   ? InterpreterStart::out_of_memory
                   : InterpreterStart::cannot_start;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return InterpreterStart::started;
}

} // namespace newgame

#include "platform/shell.hpp"

#include <windows.h>

#include <cstring>
#include <vector>

namespace newgame {

namespace {

// Without a COMSPEC entry a DOS system starts the interpreter in the root of the current
// drive. Windows spells its own entry "ComSpec", which the exact spelling never matches, and
// a 64-bit program cannot start a \COMMAND.COM even where one exists; so the fallback is the
// system's own interpreter, cmd.exe in the system directory, as the Linux build falls back
// to the interpreter it ships.
std::string default_interpreter() {
    char directory[MAX_PATH];
    const UINT length = GetSystemDirectoryA(directory, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return "\\COMMAND.COM";
    }
    return std::string(directory, length) + "\\cmd.exe";
}

} // namespace

// Read once, on first use; the run never changes its own environment.
const char* const* process_environment() {
    static std::vector<std::string> entries;
    static std::vector<const char*> list;
    if (list.empty()) {
        if (char* block = GetEnvironmentStringsA(); block != nullptr) {
            for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1) {
                entries.emplace_back(entry);
            }
            FreeEnvironmentStringsA(block);
        }
        for (const std::string& entry : entries) {
            list.push_back(entry.c_str());
        }
        list.push_back(nullptr);
    }
    return list.data();
}

// The interpreter is named twice: as the program file, so that no search path is
// consulted, and quoted as the first word of its command line, where cmd.exe and every
// C runtime expect their own name before the "/C".
InterpreterStart start_interpreter_and_wait(const std::optional<std::string>& comspec,
                                            std::string_view command_text) {
    const std::string interpreter = comspec ? *comspec : default_interpreter();
    std::string command_line = "\"" + interpreter + "\"";
    if (!command_text.empty()) { // an empty text gives an empty command, without "/C"
        command_line += " /C ";
        command_line += command_text;
    }

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // No environment block given: the interpreter gets a copy of this program's own. No
    // directory given: it works in this program's current directory.
    if (CreateProcessA(interpreter.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       nullptr, &startup, &process) == 0) {
        const DWORD error = GetLastError();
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

#include "platform/shell.hpp"

#include <windows.h>

#include <cstring>
#include <vector>

namespace newgame {

namespace {

// Without COMSPEC the interpreter is the one in the root of the current drive.
constexpr const char* DEFAULT_INTERPRETER = "\\COMMAND.COM";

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
    const std::string interpreter = comspec ? *comspec : DEFAULT_INTERPRETER;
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

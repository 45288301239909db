// Stands in for the command interpreter: writes PROBE.TXT in its current directory with the
// command line it was started with (UTF-8), the error mode it got, the mode of its console
// input ("-" without one) and its console ("window" for one with a window, "hidden" for one
// without, "none"), one per line, and deletes nothing. With PROBE_WAIT in its
// environment it then shows "PROBE WAITING" and waits a minute, for a Ctrl+C to end it; a
// probe that is not ended shows "PROBE SURVIVED".
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
    const wchar_t* line = GetCommandLineW();
    const int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line, -1, text.data(), size, nullptr, nullptr);
    DWORD mode = 0;
    const bool console = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
    const char* shown = GetConsoleWindow() != nullptr ? "window"
                        : GetConsoleCP() != 0         ? "hidden"
                                                      : "none";
    char modes[64];
    std::snprintf(modes, sizeof modes, "\n%u\n%s\n%s\n", GetErrorMode(),
                  console ? std::to_string(mode).c_str() : "-", shown);
    text.append(modes);
    const HANDLE probe = CreateFileW(L"PROBE.TXT", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        return 1;
    }
    DWORD put = 0;
    WriteFile(probe, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
    CloseHandle(probe);
    if (GetEnvironmentVariableW(L"PROBE_WAIT", nullptr, 0) != 0) {
        const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
        WriteFile(output, "PROBE WAITING\r\n", 15, &put, nullptr);
        Sleep(60000);
        WriteFile(output, "PROBE SURVIVED\r\n", 16, &put, nullptr);
    }
    return 0;
}

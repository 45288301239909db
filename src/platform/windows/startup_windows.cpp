#include "platform/windows/startup_windows.hpp"
#include "platform/startup.hpp"
#include "platform/windows/last_error_windows.hpp"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cwchar>

namespace newgame {

namespace {

UINT saved_error_mode = 0;
// Set once the files are whole: a console close, logoff or shutdown may end the program then.
HANDLE files_whole = nullptr;

bool handle_missing(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return true;
    }
    SetLastError(NO_ERROR);
    return GetFileType(handle) == FILE_TYPE_UNKNOWN && last_error() != NO_ERROR;
}

// A standard handle that is missing (no console, or closed by the program that started this
// one) gets the NUL device, so that no game file can ever receive console text. It is
// inheritable, as standard handles are, so that the interpreter finds it too.
void fill_missing_standard_handles() {
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        if (!handle_missing(GetStdHandle(which))) {
            continue;
        }
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        const HANDLE nothing =
            CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        &inherited, OPEN_EXISTING, 0, nullptr);
        if (nothing != INVALID_HANDLE_VALUE) {
            SetStdHandle(which, nothing);
        }
    }
}

// Break checking off: Ctrl+C and Ctrl+Break do not end the run. A handler function rather
// than ignoring them outright, which the interpreter would inherit: the interpreter gets the
// default handling, so that Ctrl+C ends it and the run goes on. A console close, logoff or
// shutdown ends the program only once the files are whole (the run takes milliseconds, far
// less than the system waits for a handler).
BOOL WINAPI hold_off_ending(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        return TRUE;
    }
    if (files_whole != nullptr) {
        WaitForSingleObject(files_whole, INFINITE);
    }
    return FALSE;
}

} // namespace

// A failing device must become a failure of the run, never a dialog asking the user.
// Windows has no version to check against and no shared memory pool to claim.
void prepare_platform() {
    fill_missing_standard_handles();
    saved_error_mode = SetErrorMode(run_error_mode());
}

RunsTurn take_runs_turn() {
    return take_runs_lock(RUNS_TURN_WAIT_SECONDS);
}

void hold_off_signals() {
    files_whole = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(hold_off_ending, TRUE);
}

unsigned operator_error_mode() {
    return saved_error_mode;
}

unsigned run_error_mode() {
    return SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
}

// The files are whole: the next run may start, and a console close that waited may end the
// program now.
void release_runs_turn() {
    give_up_runs_lock();
    if (files_whole != nullptr) {
        SetEvent(files_whole);
    }
}

// Break checking back on. The error mode stays as set: it only keeps dialogs away until the
// program ends.
void release_platform() {
    SetConsoleCtrlHandler(hold_off_ending, FALSE);
}

void end_program(int status) {
    std::_Exit(status);
}

} // namespace newgame

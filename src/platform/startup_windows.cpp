#include "platform/startup_windows.hpp"
#include "platform/startup.hpp"

#include <windows.h>

#include <cwchar>

namespace newgame {

namespace {

UINT saved_error_mode = 0;
// Held from start-up until the files are whole; see lock_game_directory.
HANDLE directory_lock = nullptr;
// Set once the files are whole: a console close, logoff or shutdown may end the program then.
HANDLE files_whole = nullptr;

bool handle_missing(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return true;
    }
    SetLastError(NO_ERROR);
    return GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR;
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

// Runs in one game directory take turns. The turn is a named mutex whose name is made from
// the directory's volume serial number and file index, so that every path to the directory
// gives the same name: nothing is left in the directory for the game to see, and no file of
// the game is locked (a byte-range lock would refuse the game's own reads and writes, and a
// directory cannot be locked that way). A run that ends without handing the turn on gives it
// up all the same (the mutex is abandoned). The name is one of the session's: runs of one
// operator take turns, runs from another machine on a shared directory cannot be seen. A
// directory that cannot be looked at is worked in without a turn, as before: the turn only
// guards against the operator's own second run. A second run waits before it has touched
// anything, and Ctrl+C still ends it while it waits.
bool lock_game_directory() {
    const HANDLE directory = CreateFileW(
        L".", FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (directory == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(directory, &information) != 0;
    CloseHandle(directory);
    if (!known) {
        return false;
    }
    wchar_t name[64];
    std::swprintf(name, sizeof name / sizeof name[0], L"Local\\newgame-%08lX-%08lX%08lX",
                  information.dwVolumeSerialNumber, information.nFileIndexHigh,
                  information.nFileIndexLow);
    directory_lock = CreateMutexW(nullptr, FALSE, name);
    if (directory_lock == nullptr) {
        return false;
    }
    const DWORD waited = WaitForSingleObject(directory_lock, INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(directory_lock);
        directory_lock = nullptr;
        return false;
    }
    return true;
}

void unlock_game_directory() {
    if (directory_lock != nullptr) {
        ReleaseMutex(directory_lock);
        CloseHandle(directory_lock);
        directory_lock = nullptr;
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
    return lock_game_directory() ? RunsTurn::taken : RunsTurn::unserialised;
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
// program now. The error mode stays as set: it only keeps dialogs away until the program ends.
void release_platform() {
    unlock_game_directory();
    SetConsoleCtrlHandler(hold_off_ending, FALSE);
    if (files_whole != nullptr) {
        SetEvent(files_whole);
    }
}

} // namespace newgame

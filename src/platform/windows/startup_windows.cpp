#include "platform/windows/startup_windows.hpp"
#include "platform/startup.hpp"
#include "platform/windows/file_look_windows.hpp"
#include "platform/windows/last_error_windows.hpp"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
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

// How long a run waits for its turn: the name below is predictable, so a player may hold the
// turn on purpose, and the run then stops rather than wait for ever.
constexpr DWORD TURN_WAIT_MILLISECONDS = RUNS_TURN_WAIT_SECONDS * 1000;
// What a run needs of another run's turn: to wait on it and to hand it on.
constexpr DWORD TURN_ACCESS = SYNCHRONIZE | MUTEX_MODIFY_STATE;

// Everyone may wait on the turn and hand it on, and nobody but its maker may do more: runs of
// every operator of the machine, in every logon session, take turns through one object.
struct TurnSecurity {
    alignas(SID) BYTE everyone[SECURITY_MAX_SID_SIZE];
    alignas(ACL) BYTE list[sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE];
    SECURITY_DESCRIPTOR descriptor;
    SECURITY_ATTRIBUTES attributes;
};

bool describe_turn_security(TurnSecurity& security) {
    DWORD size = sizeof security.everyone;
    auto* list = reinterpret_cast<PACL>(security.list);
    if (CreateWellKnownSid(WinWorldSid, nullptr, security.everyone, &size) == 0 ||
        InitializeAcl(list, sizeof security.list, ACL_REVISION) == 0 ||
        AddAccessAllowedAce(list, ACL_REVISION, TURN_ACCESS, security.everyone) == 0 ||
        InitializeSecurityDescriptor(&security.descriptor, SECURITY_DESCRIPTOR_REVISION) == 0 ||
        SetSecurityDescriptorDacl(&security.descriptor, TRUE, list, FALSE) == 0) {
        return false;
    }
    security.attributes =
        SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), &security.descriptor, FALSE};
    return true;
}

} // namespace

// The name holds the volume's serial number and the directory's file ID; where the volume
// gives no file IDs, the serial number alone, so that all directories of such a volume share
// one turn.
void name_turn(const wchar_t* space, const HandleIdentity& directory, TurnName& name) {
    const auto hex = [](std::uint64_t value) { return static_cast<unsigned long long>(value); };
    if (directory.identity.known) {
        std::swprintf(name.data(), name.size(), L"%ls\\newgame-%016llX-%016llX%016llX", space,
                      hex(directory.volume), hex(directory.identity.node_high),
                      hex(directory.identity.node));
    } else {
        std::swprintf(name.data(), name.size(), L"%ls\\newgame-%016llX", space,
                      hex(directory.volume));
    }
}

namespace {

enum class TurnObject : std::uint8_t { made, refused_here, taken_by_another };

// Makes the turn's mutex under the name, or opens the one another run made. Another kind of
// object under the name, or a mutex that refuses the access every run's mutex grants, was put
// there by someone else to keep the runs from taking turns.
TurnObject make_turn_object(const wchar_t* name, SECURITY_ATTRIBUTES* security) {
    directory_lock = CreateMutexExW(security, name, 0, TURN_ACCESS);
    if (directory_lock != nullptr) {
        return TurnObject::made;
    }
    const DWORD error = last_error();
    if (error == ERROR_INVALID_HANDLE) {
        return TurnObject::taken_by_another;
    }
    if (error != ERROR_ACCESS_DENIED) {
        return TurnObject::refused_here;
    }
    // Refused: either no object may be made in this namespace, or one stands there already.
    const HANDLE existing = OpenMutexW(SYNCHRONIZE, FALSE, name);
    if (existing != nullptr) {
        CloseHandle(existing);
        return TurnObject::taken_by_another;
    }
    return last_error() == ERROR_FILE_NOT_FOUND ? TurnObject::refused_here
                                                : TurnObject::taken_by_another;
}

// Runs in one game directory take turns. The turn is a named mutex whose name is made from
// the directory's identity (see name_turn), so that every path to the directory
// gives the same name: nothing is left in the directory for the game to see, and no file of
// the game is locked (a byte-range lock would refuse the game's own reads and writes, and a
// directory cannot be locked that way). A run that ends without handing the turn on gives it
// up all the same (the mutex is abandoned). The name is the machine's (Global\), so that
// operators in different logon sessions take turns too; where this user may not make a
// machine-wide object, it is the session's (Local\). Runs from another machine on a shared
// directory cannot be seen. A directory that cannot be looked at is worked in without a turn,
// as before. A second run waits before it has touched anything, and Ctrl+C still ends it
// while it waits; one that does not get its turn in time is refused it.
RunsTurn lock_game_directory() {
    const HandleIdentity directory = identify_current_folder();
    if (directory.error != FileError::none) {
        return RunsTurn::unserialised;
    }
    TurnSecurity security{};
    SECURITY_ATTRIBUTES* attributes =
        describe_turn_security(security) ? &security.attributes : nullptr;
    TurnObject object = TurnObject::refused_here;
    for (const wchar_t* space : {L"Global", L"Local"}) {
        TurnName name{};
        name_turn(space, directory, name);
        object = make_turn_object(name.data(), attributes);
        if (object != TurnObject::refused_here) {
            break;
        }
    }
    if (object == TurnObject::taken_by_another) {
        return RunsTurn::refused;
    }
    if (object == TurnObject::refused_here) {
        return RunsTurn::unserialised;
    }
    const DWORD waited = WaitForSingleObject(directory_lock, TURN_WAIT_MILLISECONDS);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(directory_lock);
        directory_lock = nullptr;
        return RunsTurn::refused;
    }
    return RunsTurn::taken;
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
    return lock_game_directory();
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
    unlock_game_directory();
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

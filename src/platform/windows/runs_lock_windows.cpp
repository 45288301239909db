// The runs' turn on Windows, by the rule of the Linux build: the runs of administrators and of
// the system take turns with each other, every other user's runs among themselves, in any
// directory. The turn is a byte-range lock on a lock file in a folder that the run checks: its
// owner and DACL, and every folder on the way from the drive's root (file_walk.hpp).
#include "platform/file_walk.hpp"
#include "platform/utf16_text.hpp"
#include "platform/windows/file_look_windows.hpp"
#include "platform/windows/folder_rights_windows.hpp"
#include "platform/windows/last_error_windows.hpp"
#include "platform/windows/startup_windows.hpp"
#include "platform/windows/wide_text_windows.hpp"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace newgame {

namespace {

constexpr const char* PLACE_FOLDER = "\\newgame";
constexpr const char* LOCK_NAME = "newgame.lock";
// The wait looks again at growing intervals, so that a long wait costs next to nothing and a
// short one ends soon after the other run.
constexpr DWORD FIRST_PAUSE_MILLISECONDS = 1;
constexpr DWORD LONGEST_PAUSE_MILLISECONDS = 50;

HANDLE runs_lock = INVALID_HANDLE_VALUE;

// Administrators (with their rights in force) and the system share one place.
bool is_administrator() {
    const PSID user = run_user();
    if (user != nullptr && IsWellKnownSid(user, WinLocalSystemSid) != 0) {
        return true;
    }
    alignas(SID) BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    BOOL member = FALSE;
    return CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size) != 0 &&
           CheckTokenMembership(nullptr, administrators, &member) != 0 && member != 0;
}

// The folder and the lock file are made for the class of the run alone: its owner (the
// Administrators for administrators, so that each of them meets the others' file) and the
// system, with no entry inherited from the folder above.
struct PlaceSecurity {
    alignas(SID) BYTE owner[SECURITY_MAX_SID_SIZE];
    alignas(SID) BYTE system[SECURITY_MAX_SID_SIZE];
    alignas(ACL) BYTE list[sizeof(ACL) + 2 * (sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE)];
    SECURITY_DESCRIPTOR descriptor;
    SECURITY_ATTRIBUTES attributes;
};

bool describe_place(PlaceSecurity& security, bool administrators) {
    DWORD size = sizeof security.owner;
    const PSID user = run_user();
    const bool owner_known =
        administrators
            ? CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, security.owner, &size) != 0
            : user != nullptr && CopySid(sizeof security.owner, security.owner, user) != 0;
    size = sizeof security.system;
    auto* list = reinterpret_cast<PACL>(security.list);
    constexpr DWORD INHERITED = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    if (!owner_known ||
        CreateWellKnownSid(WinLocalSystemSid, nullptr, security.system, &size) == 0 ||
        InitializeAcl(list, sizeof security.list, ACL_REVISION) == 0 ||
        AddAccessAllowedAceEx(list, ACL_REVISION, INHERITED, FILE_ALL_ACCESS, security.owner) ==
            0 ||
        AddAccessAllowedAceEx(list, ACL_REVISION, INHERITED, FILE_ALL_ACCESS, security.system) ==
            0 ||
        InitializeSecurityDescriptor(&security.descriptor, SECURITY_DESCRIPTOR_REVISION) == 0 ||
        SetSecurityDescriptorDacl(&security.descriptor, TRUE, list, FALSE) == 0 ||
        SetSecurityDescriptorControl(&security.descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED) ==
            0 ||
        (administrators &&
         SetSecurityDescriptorOwner(&security.descriptor, security.owner, FALSE) == 0)) {
        return false;
    }
    security.attributes =
        SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), &security.descriptor, FALSE};
    return true;
}

// The lock file's name: the place from the environment, which is the operator's own, and the
// folder and file of the runs. Empty when there is none.
char lock_path[3 * MAX_PATH];

bool name_lock_file(bool administrators) {
    wchar_t base[MAX_PATH];
    const DWORD length =
        GetEnvironmentVariableW(administrators ? L"ProgramData" : L"LOCALAPPDATA", base, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return false;
    }
    const std::size_t used = utf8_from_wide(std::wstring_view(base, length), lock_path);
    if (used == TEXT_TOO_LONG ||
        used + std::strlen(PLACE_FOLDER) + 1 + std::strlen(LOCK_NAME) >= sizeof lock_path) {
        return false;
    }
    std::strcpy(lock_path + used, PLACE_FOLDER);
    std::strcat(lock_path, "\\");
    std::strcat(lock_path, LOCK_NAME);
    return is_absolute_path(lock_path);
}

// The lock file, opened for its lock in a place that passes the checks: every folder from the
// root safe, the place's own folder writable by nobody else. Made where missing.
HANDLE open_lock_file(PlaceSecurity& security) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        WalkEnd end;
        const FileError walked = walk_to(lock_path, WalkRules::trusted_program, end);
        if (walked == FileError::path_missing && attempt == 0) {
            end_walk(end);
            // The place's own folder is missing: made, and the walk checks it afresh.
            static wchar_t folder[MAX_PATH];
            const std::size_t length = std::strlen(lock_path) - std::strlen(LOCK_NAME) - 1;
            if (!wide_from_utf8(std::string_view(lock_path, length), folder) ||
                (CreateDirectoryW(folder, &security.attributes) == 0 &&
                 last_error() != ERROR_ALREADY_EXISTS)) {
                return INVALID_HANDLE_VALUE;
            }
            continue;
        }
        HANDLE file = INVALID_HANDLE_VALUE;
        if (walked == FileError::none && !holding_folder(end).writable_by_others &&
            is_safe_folder(holding_folder(end)) &&
            (end.look.kind == EntryKind::missing || end.look.kind == EntryKind::regular)) {
            DWORD error = ERROR_SUCCESS;
            constexpr DWORD ACCESS = GENERIC_READ | READ_CONTROL;
            file =
                open_in_folder(end.folder, end.name, ACCESS, FolderOpening::existing_file, error);
            if (file == INVALID_HANDLE_VALUE && error == ERROR_FILE_NOT_FOUND) {
                // Made with the place's security itself: not every file system hands a folder's
                // entries on.
                file = open_in_folder(end.folder, end.name, ACCESS, FolderOpening::new_file, error,
                                      &security.descriptor);
            }
            if (file != INVALID_HANDLE_VALUE && !is_private_file(others_rights_of(file))) {
                CloseHandle(file);
                file = INVALID_HANDLE_VALUE;
            }
        }
        end_walk(end);
        return file;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

// The time waited is the sum of the pauses, never a clock reading: a clock may stand still and
// the wait must end all the same. Where no place passes the checks, or the file system takes no
// lock, the run goes on alone, as on Linux.
RunsTurn take_runs_lock(unsigned wait_seconds) {
    const bool administrators = is_administrator();
    PlaceSecurity security{};
    if (!name_lock_file(administrators) || !describe_place(security, administrators)) {
        return RunsTurn::unserialised;
    }
    const HANDLE file = open_lock_file(security);
    if (file == INVALID_HANDLE_VALUE) {
        return RunsTurn::unserialised;
    }
    const DWORD bound = static_cast<DWORD>(wait_seconds) * 1000;
    DWORD waited = 0;
    DWORD pause = FIRST_PAUSE_MILLISECONDS;
    for (;;) {
        OVERLAPPED whole{};
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                       MAXDWORD, &whole) != 0) {
            runs_lock = file;
            return RunsTurn::taken;
        }
        const bool held_by_another_run = last_error() == ERROR_LOCK_VIOLATION;
        if (!held_by_another_run || waited >= bound) {
            CloseHandle(file);
            return held_by_another_run ? RunsTurn::refused : RunsTurn::unserialised;
        }
        pause = std::min(pause, bound - waited);
        Sleep(pause);
        waited += pause;
        pause = std::min(pause * 2, LONGEST_PAUSE_MILLISECONDS);
    }
}

void give_up_runs_lock() {
    if (runs_lock != INVALID_HANDLE_VALUE) {
        CloseHandle(runs_lock); // closing the only handle gives the lock up
        runs_lock = INVALID_HANDLE_VALUE;
    }
}

} // namespace newgame

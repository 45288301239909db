// The walk's steps on Windows (file_entries.hpp): a name is walked from the root of its drive
// or share one folder at a time, each folder held open and the next name opened relative to
// its handle, nothing followed by the system. A folder's owner and DACL are read from the
// handle the walk stands on, and a link's target from the handle that was checked.
#include "platform/file_entries.hpp"
#include "platform/utf16_text.hpp"
#include "platform/windows/file_look_windows.hpp"
#include "platform/windows/folder_rights_windows.hpp"
#include "platform/windows/last_error_windows.hpp"
#include "platform/windows/wide_text_windows.hpp"

#include <windows.h>

#include <aclapi.h>
#include <winioctl.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace newgame {

namespace {

constexpr DWORD SHARE_EVERYTHING = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Enough to see what stands there and whose it is, and to walk on from a folder.
constexpr DWORD LOOKING = READ_CONTROL | FILE_READ_ATTRIBUTES;

using CreateFileCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                        PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using ErrorOfStatusCall = ULONG(NTAPI*)(NTSTATUS);

// ntdll is in every process; asked for by name, it adds no library to the program's imports.
// Found on first use (no guarded static: the program has no C++ runtime).
struct NtCalls {
    bool looked = false;
    CreateFileCall create_file = nullptr;
    ErrorOfStatusCall error_of_status = nullptr;
};
NtCalls nt;

void find_nt_calls() {
    if (nt.looked) {
        return;
    }
    nt.looked = true;
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) {
        return;
    }
    nt.create_file = reinterpret_cast<CreateFileCall>(
        reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "NtCreateFile")));
    nt.error_of_status = reinterpret_cast<ErrorOfStatusCall>(
        reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlNtStatusToDosError")));
}

// The name being opened, in the form Windows takes. One name at a time: the run has one
// thread, and no name is kept past the call that converted it.
WidePath wide_name;

// The link that the last look found, held open for read_link: its target is read from the
// handle whose owner and DACL were checked, never by a second lookup of the name.
HANDLE checked_link = INVALID_HANDLE_VALUE;

void drop_checked_link() {
    if (checked_link != INVALID_HANDLE_VALUE) {
        CloseHandle(checked_link);
        checked_link = INVALID_HANDLE_VALUE;
    }
}

FileError error_of(DWORD error) {
    return file_error_from_native(static_cast<long>(error));
}

HANDLE handle_of(NativeFolder folder) {
    return reinterpret_cast<HANDLE>(folder.handle);
}

void judge_security(HANDLE handle, bool readable, EntryLook& look) {
    OthersRights rights;
    rights.may_add = rights.may_remove = rights.may_write = rights.may_read = true;
    if (readable) {
        rights = others_rights_of(handle);
    }
    apply_rights(rights, look);
}

// What the handle shows: a regular file, a folder or a link, its identity and names, whose it
// is; or what else stands there. A device (CON, NUL, COM1, a pipe) is no disk file.
FileError describe(HANDLE handle, bool readable, EntryLook& look) {
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        look.kind = EntryKind::other;
        return FileError::none;
    }
    ReparseKind reparse = ReparseKind::as_it_is;
    const bool reparse_point = reparse_point_of(handle, reparse);
    if (reparse_point && reparse == ReparseKind::not_a_file) {
        look.kind = EntryKind::other;
        return FileError::none;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(handle, &information) == 0) {
        return error_of(last_error());
    }
    if (reparse_point && reparse == ReparseKind::link) {
        look.kind = EntryKind::link;
    } else {
        look.kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                        ? EntryKind::folder
                        : EntryKind::regular;
    }
    look.link_count = information.nNumberOfLinks;
    const HandleIdentity identified = identity_of_handle(handle);
    look.identity = identified.identity;
    judge_security(handle, readable, look);
    return identified.error;
}

// The current directory, opened for a look at it.
HANDLE open_current_folder(DWORD access) {
    return CreateFileW(L".", access, SHARE_EVERYTHING, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool separator(char c) {
    return c == '\\' || c == '/';
}

bool drive_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_drive_root(const char* at) {
    return drive_letter(at[0]) && at[1] == ':' && separator(at[2]);
}

// The end of "server\share\" from `at`, or 0 when either name is missing.
std::size_t after_share(const char* path, std::size_t at) {
    const std::size_t server = at;
    while (path[at] != '\0' && !separator(path[at])) {
        ++at;
    }
    if (at == server || path[at] == '\0') {
        return 0;
    }
    const std::size_t share = ++at;
    while (path[at] != '\0' && !separator(path[at])) {
        ++at;
    }
    if (at == share) {
        return 0;
    }
    return path[at] == '\0' ? at : at + 1;
}

} // namespace

PSID run_user() {
    alignas(TOKEN_USER) static BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    static bool asked = false;
    static bool known = false;
    if (!asked) {
        asked = true;
        HANDLE token = nullptr;
        if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) != 0) {
            DWORD size = 0;
            known = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) != 0;
            CloseHandle(token);
        }
    }
    return known ? reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid : nullptr;
}

OthersRights others_rights_of(HANDLE handle) {
    OthersRights rights;
    rights.may_add = rights.may_remove = rights.may_write = rights.may_read = true;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                        nullptr, nullptr, &descriptor) == ERROR_SUCCESS) {
        rights = others_rights(descriptor, run_user());
    }
    LocalFree(descriptor);
    return rights;
}

HANDLE open_in_folder(NativeFolder folder, const char* name, DWORD access, FolderOpening how,
                      DWORD& error, PSECURITY_DESCRIPTOR security) {
    if (!wide_from_utf8(name, wide_name.units)) {
        error = ERROR_FILENAME_EXCED_RANGE;
        return INVALID_HANDLE_VALUE;
    }
    if (folder == CURRENT_FOLDER) {
        const bool any_kind = how == FolderOpening::look || how == FolderOpening::folder;
        const HANDLE opened =
            CreateFileW(wide_name.units, access, SHARE_EVERYTHING, nullptr,
                        how == FolderOpening::new_file ? CREATE_NEW : OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT |
                            (any_kind ? FILE_FLAG_BACKUP_SEMANTICS : 0),
                        nullptr);
        error = opened == INVALID_HANDLE_VALUE ? last_error() : ERROR_SUCCESS;
        return opened;
    }
    find_nt_calls();
    const std::size_t bytes = std::wcslen(wide_name.units) * sizeof(wchar_t);
    if (nt.create_file == nullptr || nt.error_of_status == nullptr) {
        error = ERROR_NOT_SUPPORTED;
        return INVALID_HANDLE_VALUE;
    }
    if (bytes > 0xFFFE) {
        error = ERROR_FILENAME_EXCED_RANGE;
        return INVALID_HANDLE_VALUE;
    }
    UNICODE_STRING text{static_cast<USHORT>(bytes), static_cast<USHORT>(bytes), wide_name.units};
    OBJECT_ATTRIBUTES attributes{};
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, handle_of(folder),
                               security);
    ULONG options = FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT;
    if (how == FolderOpening::folder) {
        options |= FILE_DIRECTORY_FILE;
    } else if (how != FolderOpening::look) {
        options |= FILE_NON_DIRECTORY_FILE;
    }
    IO_STATUS_BLOCK status{};
    HANDLE opened = nullptr;
    const NTSTATUS result = nt.create_file(&opened, access | SYNCHRONIZE, &attributes, &status,
                                           nullptr, FILE_ATTRIBUTE_NORMAL, SHARE_EVERYTHING,
                                           how == FolderOpening::new_file ? FILE_CREATE : FILE_OPEN,
                                           options, nullptr, 0);
    if (result < 0) {
        error = nt.error_of_status(result);
        return INVALID_HANDLE_VALUE;
    }
    error = ERROR_SUCCESS;
    return opened;
}

EntryLook look_at_entry(NativeFolder folder, const char* name) {
    drop_checked_link();
    EntryLook look;
    DWORD error = ERROR_SUCCESS;
    bool readable = true;
    HANDLE handle = open_in_folder(folder, name, LOOKING, FolderOpening::look, error);
    if (handle == INVALID_HANDLE_VALUE && error == ERROR_ACCESS_DENIED) {
        // Whose it is may be closed to the run; what it is can still be seen.
        readable = false;
        handle = open_in_folder(folder, name, FILE_READ_ATTRIBUTES, FolderOpening::look, error);
    }
    if (handle == INVALID_HANDLE_VALUE) {
        if (error != ERROR_FILE_NOT_FOUND) {
            look.error = error_of(error);
        }
        return look;
    }
    look.error = describe(handle, readable, look);
    if (look.error == FileError::none && look.kind == EntryKind::link) {
        checked_link = handle;
        return look;
    }
    CloseHandle(handle);
    return look;
}

EntryLook look_at_folder(NativeFolder folder) {
    EntryLook look;
    if (folder != CURRENT_FOLDER) {
        look.error = describe(handle_of(folder), true, look);
        return look;
    }
    const HANDLE current = open_current_folder(LOOKING);
    if (current == INVALID_HANDLE_VALUE) {
        look.error = error_of(last_error());
        return look;
    }
    look.error = describe(current, true, look);
    CloseHandle(current);
    return look;
}

FolderResult open_root_folder(const char* path) {
    const std::size_t length = root_length(path);
    if (length == 0 || !wide_from_utf8(std::string_view(path, length), wide_name.units)) {
        return FolderResult{FileError::other, {}};
    }
    HANDLE root = INVALID_HANDLE_VALUE;
    for (const DWORD access : {LOOKING, static_cast<DWORD>(FILE_READ_ATTRIBUTES)}) {
        root = CreateFileW(wide_name.units, access, SHARE_EVERYTHING, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (root != INVALID_HANDLE_VALUE || last_error() != ERROR_ACCESS_DENIED) {
            break;
        }
    }
    if (root == INVALID_HANDLE_VALUE) {
        return FolderResult{error_of(last_error()), {}};
    }
    return FolderResult{FileError::none, NativeFolder{reinterpret_cast<std::intptr_t>(root)}};
}

// A link, or anything but a folder, is changed_meanwhile: the walk then looks at the name.
FolderResult open_subfolder(NativeFolder folder, const char* name) {
    DWORD error = ERROR_SUCCESS;
    HANDLE inner = open_in_folder(folder, name, LOOKING, FolderOpening::folder, error);
    if (inner == INVALID_HANDLE_VALUE && error == ERROR_ACCESS_DENIED) {
        inner = open_in_folder(folder, name, FILE_READ_ATTRIBUTES, FolderOpening::folder, error);
    }
    if (inner == INVALID_HANDLE_VALUE) {
        return FolderResult{
            error == ERROR_DIRECTORY ? FileError::changed_meanwhile : error_of(error), {}};
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (GetFileInformationByHandleEx(inner, FileAttributeTagInfo, &tag, sizeof tag) == 0) {
        const FileError failed = error_of(last_error());
        CloseHandle(inner);
        return FolderResult{failed, {}};
    }
    if ((tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         reparse_kind(tag.ReparseTag) != ReparseKind::as_it_is)) {
        CloseHandle(inner);
        return FolderResult{FileError::changed_meanwhile, {}};
    }
    return FolderResult{FileError::none, NativeFolder{reinterpret_cast<std::intptr_t>(inner)}};
}

void close_folder(NativeFolder folder) {
    if (folder != CURRENT_FOLDER) {
        CloseHandle(handle_of(folder));
    }
}

FileError read_link(NativeFolder folder, const char* /*name*/, std::span<char> into) {
    if (checked_link == INVALID_HANDLE_VALUE) {
        return FileError::other;
    }
    alignas(DWORD) static unsigned char data[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
    DWORD got = 0;
    const BOOL read = DeviceIoControl(checked_link, FSCTL_GET_REPARSE_POINT, nullptr, 0, data,
                                      sizeof data, &got, nullptr);
    const DWORD read_error = last_error();
    drop_checked_link();
    if (read == 0) {
        return error_of(read_error);
    }
    // The full name of the folder that holds the link, which a relative target starts from.
    static WidePath folder_name;
    const HANDLE holder =
        folder == CURRENT_FOLDER ? open_current_folder(FILE_READ_ATTRIBUTES) : handle_of(folder);
    if (holder == INVALID_HANDLE_VALUE) {
        return error_of(last_error());
    }
    const DWORD length = GetFinalPathNameByHandleW(holder, folder_name.units, WIDE_PATH_LIMIT,
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    const DWORD name_error = last_error();
    if (folder == CURRENT_FOLDER) {
        CloseHandle(holder);
    }
    if (length == 0 || length >= WIDE_PATH_LIMIT) {
        return length == 0 ? error_of(name_error) : FileError::other;
    }
    return link_target_text(std::span<const unsigned char>(data, got),
                            std::wstring_view(folder_name.units, length), into);
}

// "C:\", "\\?\C:\" and "\\.\C:\", "\\server\share\" and "\\?\UNC\server\share\", and
// "\\?\Volume{...}\". Any other name that starts with two separators (a pipe, a device) is
// the system's to resolve: no root, and one component.
std::size_t root_length(const char* path) {
    if (is_drive_root(path)) {
        return 3;
    }
    if (!separator(path[0]) || !separator(path[1])) {
        return 0;
    }
    if ((path[2] != '?' && path[2] != '.') || !separator(path[3])) {
        return after_share(path, 2);
    }
    const char* rest = path + 4;
    if (is_drive_root(rest)) {
        return 7;
    }
    if (path[2] != '?') {
        return 0;
    }
    if ((rest[0] == 'U' || rest[0] == 'u') && (rest[1] == 'N' || rest[1] == 'n') &&
        (rest[2] == 'C' || rest[2] == 'c') && separator(rest[3])) {
        return after_share(path, 8);
    }
    if (std::strncmp(rest, "Volume{", 7) == 0) {
        const char* end = std::strchr(rest, '}');
        if (end != nullptr && separator(end[1])) {
            return static_cast<std::size_t>(end + 2 - path);
        }
    }
    return 0;
}

std::size_t component_length(const char* path) {
    if (separator(path[0]) && separator(path[1]) && root_length(path) == 0) {
        return std::strlen(path);
    }
    std::size_t length = 0;
    while (path[length] != '\0' && !separator(path[length])) {
        ++length;
    }
    return length;
}

bool is_absolute_path(const char* path) {
    return root_length(path) > 0;
}

namespace {

// As starts_with, which would bring the C++ runtime's exceptions along.
bool begins_with(std::wstring_view text, std::wstring_view start) {
    return text.size() >= start.size() && std::equal(start.begin(), start.end(), text.begin());
}

} // namespace

FileError link_target_text(std::span<const unsigned char> data, std::wstring_view folder,
                           std::span<char> into) {
    const auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(data[at]) | static_cast<std::size_t>(data[at + 1]) << 8;
    };
    if (data.size() < 16) {
        return FileError::other;
    }
    const std::uint32_t tag = static_cast<std::uint32_t>(u16(0) | u16(2) << 16);
    std::size_t names = 16;
    bool relative = false;
    if (tag == IO_REPARSE_TAG_SYMLINK) {
        if (data.size() < 20) {
            return FileError::other;
        }
        names = 20;
        relative = (data[16] & SYMLINK_FLAG_RELATIVE) != 0;
    } else if (tag != IO_REPARSE_TAG_MOUNT_POINT) {
        return FileError::other;
    }
    const std::size_t offset = u16(8);
    const std::size_t length = u16(10);
    if (length % 2 != 0 || names + offset + length > data.size()) {
        return FileError::other;
    }
    static WidePath joined;
    std::size_t used = 0;
    const auto append = [&](std::wstring_view text) {
        if (used + text.size() >= WIDE_PATH_LIMIT) {
            return false;
        }
        std::copy(text.begin(), text.end(), joined.units + used);
        used += text.size();
        return true;
    };
    static wchar_t target[MAXIMUM_REPARSE_DATA_BUFFER_SIZE / 2];
    std::memcpy(target, data.data() + names + offset, length);
    std::wstring_view rest(target, length / 2);
    bool fits = true;
    if (relative) {
        std::wstring_view base = folder;
        if (begins_with(base, L"\\\\?\\UNC\\")) {
            fits = append(L"\\\\");
            base.remove_prefix(8);
        } else if (begins_with(base, L"\\\\?\\") && !begins_with(base, L"\\\\?\\Volume{")) {
            base.remove_prefix(4);
        }
        fits = fits && append(base) && append(L"\\");
    } else {
        if (!begins_with(rest, L"\\??\\")) {
            return FileError::other; // a name of the object manager, beyond any drive
        }
        rest.remove_prefix(4);
        if (begins_with(rest, L"UNC\\")) {
            fits = append(L"\\\\");
            rest.remove_prefix(4);
        } else if (begins_with(rest, L"Volume{")) {
            fits = append(L"\\\\?\\");
        }
    }
    if (!fits || !append(rest)) {
        return FileError::other;
    }
    // Into UTF-8, then "." and ".." taken out after the root, as Windows takes them.
    static char text[PATH_TEXT_LIMIT];
    if (utf8_from_wide(std::wstring_view(joined.units, used), text) == TEXT_TOO_LONG) {
        return FileError::other;
    }
    const std::size_t root = root_length(text);
    if (root == 0 || root >= into.size()) {
        return FileError::other;
    }
    std::memcpy(into.data(), text, root);
    std::size_t out = root;
    for (const char* at = text + root; *at != '\0';) {
        const std::size_t size = component_length(at);
        if (size == 0) {
            ++at;
            continue;
        }
        const std::string_view part(at, size);
        at += size;
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            while (out > root && !separator(into[out - 1])) {
                --out;
            }
            while (out > root && separator(into[out - 1])) {
                --out;
            }
            continue;
        }
        const bool needs_separator = out > root;
        if (out + part.size() + (needs_separator ? 1 : 0) >= into.size()) {
            return FileError::other;
        }
        if (needs_separator) {
            into[out++] = '\\';
        }
        std::copy(part.begin(), part.end(), into.data() + out);
        out += part.size();
    }
    into[out] = '\0';
    return FileError::none;
}

} // namespace newgame

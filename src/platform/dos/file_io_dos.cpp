#include "platform/dos/device_failure_dos.hpp"
#include "platform/dos/dos_call_dos.hpp"
#include "platform/file_entries.hpp"
#include "platform/file_io.hpp"

namespace newgame {

namespace {

// DOS moves at most 64 KB less one byte in one call; the callers never come near it.
constexpr std::size_t CALL_LIMIT = 0xFE00;

constexpr std::uint8_t ATTRIBUTE_DIRECTORY = 0x10;
constexpr std::uint8_t ATTRIBUTE_VOLUME = 0x08;
constexpr std::uint8_t ATTRIBUTE_DEVICE = 0x40;
// A search finds hidden and system files and folders besides plain files.
constexpr std::uint16_t SEARCH_ATTRIBUTES = 0x16;
// IOCTL's device information: the handle is a character device, not a disk file.
constexpr std::uint16_t DEVICE_BIT = 0x80;

// The program's own disk transfer area for searches, so that the command line that DOS left
// at offset 80h stays as it was. The found entry's attribute byte is at offset 15h.
struct SearchArea {
    std::uint8_t reserved[0x15];
    std::uint8_t attribute;
    std::uint8_t rest[43 - 0x16];
};
SearchArea search_area;

std::uint16_t handle_of(NativeFile file) {
    return static_cast<std::uint16_t>(file.handle);
}

// DOS's extended error (int 21h AH=59h, DOS 3 and later): more than the code the call
// returned (a sharing or lock violation behind an "access denied" above all), and valid only
// until the next call, so it is read straight after the failed one. It takes DS, ES and BP
// as well.
std::uint16_t extended_error() {
    std::uint16_t code = 0x5900;
    std::uint16_t version_group = 0; // BX: 0 for this form of the call
    asm volatile("push %%ds\n\t"
                 "push %%es\n\t"
                 "push %%bp\n\t"
                 "int $0x21\n\t"
                 "pop %%bp\n\t"
                 "pop %%es\n\t"
                 "pop %%ds"
                 : "+a"(code), "+b"(version_group)
                 :
                 : "cx", "dx", "si", "di", "cc", "memory");
    return code;
}

// What a refused file call left: DOS's error code (the extended one from DOS 3 on) and what
// the device-failure handler recorded meanwhile.
struct Refusal {
    bool refused = false;
    std::uint16_t code = 0;
    DeviceFailure device{};
};

// A call that went through the device-failure handler is sorted by the kind the handler
// recorded; the extended error still names a sharing or lock claim behind it.
FileError sorted(const Refusal& refusal) {
    if (refusal.device.seen) {
        return file_error_from_device_failure(refusal.device.kind,
                                              dos_3_or_later() ? refusal.code : 0);
    }
    return file_error_from_native(refusal.code);
}

void close_handle(std::uint16_t handle);

// A file call through DOS, refused when DOS refuses it or when it went through the
// device-failure handler: before DOS 3.1 the handler can only answer "ignore", and DOS then
// reports success. A handle that such a call gave is closed again.
Refusal file_call(DosRegisters& registers, bool gives_handle = false) {
    forget_device_failure();
    const bool refused = dos_call(registers);
    const DeviceFailure device = recorded_device_failure();
    if (!refused && !device.seen) {
        return {};
    }
    Refusal refusal{true, refused ? registers.ax : std::uint16_t{0}, device};
    if (dos_3_or_later()) {
        refusal.code = extended_error();
    }
    if (!refused && gives_handle) {
        close_handle(registers.ax);
    }
    return refusal;
}

FileResult failed(FileError error) {
    return FileResult{error, {}, 0, {}};
}

bool has_wildcard(const char* name) {
    for (; *name != '\0'; ++name) {
        if (*name == '*' || *name == '?') {
            return true;
        }
    }
    return false;
}

// A character device (CON, NUL, PRN...) where a disk file was to be: not_regular_file. Where
// DOS cannot tell, the refusal is sorted like any other: what is not known to be a disk file
// is never kept.
FileError refuse_device(std::uint16_t handle) {
    DosRegisters registers{.ax = 0x4400, .bx = handle};
    if (const Refusal refusal = file_call(registers); refusal.refused) {
        return sorted(refusal);
    }
    return (registers.dx & DEVICE_BIT) != 0 ? FileError::not_regular_file : FileError::none;
}

void close_handle(std::uint16_t handle) {
    DosRegisters registers{.ax = 0x3E00, .bx = handle};
    dos_call(registers);
}

// A handle the walk may keep: a disk file, never a device that a name happened to reach.
FileResult opened_file(std::uint16_t handle) {
    if (const FileError device = refuse_device(handle); device != FileError::none) {
        close_handle(handle);
        return failed(device);
    }
    return FileResult{FileError::none, NativeFile{handle}, 0, {}};
}

// DOS's "invalid function" for a seek: the system refuses to move to that position (a
// redirector's limit, say). Error 6, an invalid handle, is no matter of the position.
constexpr std::uint16_t SEEK_REFUSED = 1;

FileError seek_to(NativeFile file, std::uint64_t offset) {
    if (offset > 0xFFFFFFFFU) {
        return FileError::bad_position; // no DOS file is that long
    }
    DosRegisters registers{.ax = 0x4200,
                           .bx = handle_of(file),
                           .cx = static_cast<std::uint16_t>(offset >> 16),
                           .dx = static_cast<std::uint16_t>(offset & 0xFFFF)};
    const Refusal refusal = file_call(registers);
    if (!refusal.refused) {
        return FileError::none;
    }
    if (!refusal.device.seen && refusal.code == SEEK_REFUSED) {
        return FileError::bad_position;
    }
    return sorted(refusal);
}

std::uint16_t call_count(std::size_t size) {
    return static_cast<std::uint16_t>(size < CALL_LIMIT ? size : CALL_LIMIT);
}

} // namespace

FileError empty_file(NativeFile file) {
    if (const FileError sought = seek_to(file, 0); sought != FileError::none) {
        return sought;
    }
    // A write of 0 bytes cuts the file at the position.
    DosRegisters registers{.ax = 0x4000, .bx = handle_of(file)};
    return sorted(file_call(registers));
}

FileResult write_file_at(NativeFile file, std::uint64_t offset, std::span<const std::byte> from) {
    if (from.empty()) {
        return FileResult{FileError::none, file, 0, {}}; // DOS would cut the file here
    }
    if (const FileError sought = seek_to(file, offset); sought != FileError::none) {
        return FileResult{sought, file, 0, {}};
    }
    DosRegisters registers{.ax = 0x4000,
                           .bx = handle_of(file),
                           .cx = call_count(from.size()),
                           .dx = near_offset(from.data())};
    if (const Refusal refusal = file_call(registers); refusal.refused) {
        return FileResult{sorted(refusal), file, 0, {}};
    }
    return FileResult{FileError::none, file, registers.ax, {}};
}

FileError close_file(NativeFile file) {
    DosRegisters registers{.ax = 0x3E00, .bx = handle_of(file)};
    return sorted(file_call(registers));
}

// Looked at through a search for the name (int 21h AH=4Eh): the attribute tells a folder or
// a device from a file. DOS has no owners, no links and no identities.
EntryLook look_at_entry(NativeFolder /*folder*/, const char* name) {
    EntryLook look;
    look.trusted_owner = true;
    if (has_wildcard(name)) {
        look.error = FileError::other; // a search would find some other name
        return look;
    }
    DosRegisters area{.ax = 0x1A00, .dx = near_offset(&search_area)};
    dos_call(area);
    DosRegisters registers{.ax = 0x4E00, .cx = SEARCH_ATTRIBUTES, .dx = near_offset(name)};
    if (const Refusal refusal = file_call(registers); refusal.refused) {
        const FileError error = sorted(refusal);
        if (error != FileError::file_missing) {
            look.error = error;
        }
        return look;
    }
    const std::uint8_t attribute = search_area.attribute;
    if ((attribute & (ATTRIBUTE_DEVICE | ATTRIBUTE_VOLUME)) != 0) {
        look.kind = EntryKind::other;
    } else if ((attribute & ATTRIBUTE_DIRECTORY) != 0) {
        look.kind = EntryKind::folder;
    } else {
        look.kind = EntryKind::regular;
    }
    return look;
}

// Opened in compatibility mode (int 21h AH=3Dh, mode 2, 1 or 0), which every DOS knows; with
// SHARE loaded, DOS itself refuses what another program's claim forbids.
FileResult open_entry(NativeFolder /*folder*/, const char* name, FileAccess access,
                      const EntryLook& /*looked*/) {
    std::uint16_t mode = 2;
    if (access == FileAccess::write_only) {
        mode = 1;
    } else if (access == FileAccess::read_only) {
        mode = 0;
    }
    DosRegisters registers{.ax = static_cast<std::uint16_t>(0x3D00 | mode),
                           .dx = near_offset(name)};
    if (const Refusal refusal = file_call(registers, true); refusal.refused) {
        const FileError error = sorted(refusal);
        return failed(error == FileError::file_missing ? FileError::changed_meanwhile : error);
    }
    return opened_file(registers.ax);
}

// Created only where the look found nothing: from DOS 3 on by "create new file" (AH=5Bh),
// which refuses a name that appeared meanwhile; DOS 2 has only AH=3Ch, which would cut such
// a file, but runs one program at a time.
FileResult create_entry(NativeFolder /*folder*/, const char* name, const EntryLook& /*looked*/) {
    DosRegisters registers{.ax = static_cast<std::uint16_t>(dos_3_or_later() ? 0x5B00 : 0x3C00),
                           .cx = 0,
                           .dx = near_offset(name)};
    if (const Refusal refusal = file_call(registers, true); refusal.refused) {
        return failed(sorted(refusal));
    }
    return opened_file(registers.ax);
}

// A drive with its root ("C:\"), or the root of the current drive ("\COMMAND.COM"): either
// leads past the current directory, where the players' files are. "C:COMMAND.COM" does not.
bool is_absolute_path(const char* path) {
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    const bool drive = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && separator(path[2]);
    return drive || separator(path[0]);
}

FileResult read_file_once(NativeFile file, std::uint64_t offset, std::span<std::byte> into) {
    if (into.empty()) {
        return FileResult{FileError::none, file, 0, {}};
    }
    if (const FileError sought = seek_to(file, offset); sought != FileError::none) {
        return FileResult{sought, file, 0, {}};
    }
    DosRegisters registers{.ax = 0x3F00,
                           .bx = handle_of(file),
                           .cx = call_count(into.size()),
                           .dx = near_offset(into.data())};
    if (const Refusal refusal = file_call(registers); refusal.refused) {
        return FileResult{sorted(refusal), file, 0, {}};
    }
    return FileResult{FileError::none, file, registers.ax, {}};
}

} // namespace newgame

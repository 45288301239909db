#include "platform/mount_checks.hpp"

#include "platform/contract.hpp"

#include <array>

namespace newgame {

namespace {

// The mounts a run meets: the root's, the game directory's, the interpreter's, some more
// through links. Past this many the table is read again for each new one.
constexpr std::size_t KNOWN_LIMIT = 16;

struct KnownMount {
    std::uint64_t mount = 0;
    FileError verdict = FileError::none;
};
std::array<KnownMount, KNOWN_LIMIT> known_mounts;
std::size_t known_count = 0;

const KnownMount* known(std::uint64_t mount) {
    for (std::size_t i = 0; i < known_count; ++i) {
        if (known_mounts[i].mount == mount) {
            return &known_mounts[i];
        }
    }
    return nullptr;
}

void remember(std::uint64_t mount, FileError verdict) {
    if (known_count < KNOWN_LIMIT) {
        known_mounts[known_count++] = KnownMount{mount, verdict};
    }
}

FileError verdict_of(MountKind kind) {
    return kind == MountKind::safe ? FileError::none : FileError::sharing_violation;
}

// The mount's verdict, from what is known or else from the table. The working directory's
// mount is looked up with it, so that the table is read once for both where the game lies on
// a file system of its own.
[[maybe_unused]] FileError look_up_mount(std::uint64_t mount) {
    if (const KnownMount* seen = known(mount)) {
        return seen->verdict;
    }
    std::array<std::uint64_t, 2> wanted{mount, 0};
    std::size_t count = 1;
    if (const MountLook here = look_at_mount(CURRENT_FOLDER, nullptr);
        here.error == FileError::none && here.found && here.mount != mount &&
        known(here.mount) == nullptr) {
        wanted[count++] = here.mount;
    }
    std::array<MountKind, 2> kinds{};
    const FileError read =
        find_mounts(std::span(wanted.data(), count), std::span(kinds.data(), count));
    for (std::size_t i = 0; i < count; ++i) {
        remember(wanted[i], read != FileError::none ? read : verdict_of(kinds[i]));
    }
    return read != FileError::none ? read : verdict_of(kinds[0]);
}

} // namespace

void note_root_mount(std::uint64_t mount) {
    if (known(mount) == nullptr) {
        remember(mount, FileError::none);
    }
}

// Where nobody else mounts anything, nothing is looked up: the system supplies no primitives
// for it (contract.hpp).
FileError check_mount([[maybe_unused]] std::uint64_t mount) {
    if constexpr (OTHERS_MOUNT_FILE_SYSTEMS) {
        return look_up_mount(mount);
    } else {
        return FileError::none;
    }
}

FileError check_folder_mount([[maybe_unused]] NativeFolder folder, std::uint64_t& mount) {
    if constexpr (OTHERS_MOUNT_FILE_SYSTEMS) {
        const MountLook look = look_at_mount(folder, nullptr);
        if (look.error != FileError::none) {
            return look.error;
        }
        if (!look.found) {
            return FileError::path_missing;
        }
        mount = look.mount;
        return look_up_mount(mount);
    } else {
        mount = 0;
        return FileError::none;
    }
}

} // namespace newgame

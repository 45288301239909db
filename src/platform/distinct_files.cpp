#include "platform/distinct_files.hpp"

#include "platform/contract.hpp"
#include "platform/failure.hpp"
#include "platform/file_failure.hpp"
#include "platform/file_opening.hpp"
#include "platform/file_walk.hpp"
#include "platform/mount_checks.hpp"
#include "platform/shell.hpp"

#include <array>
#include <cstring>

namespace newgame {

namespace {

struct SeenFile {
    const char* name = nullptr;
    FileIdentity identity;
};

// The run has four files; room for a few more costs nothing.
constexpr std::size_t SEEN_LIMIT = 8;
std::array<SeenFile, SEEN_LIMIT> seen_files;

// Records that the name leads to the file; stops the run when another name led there.
void record_identity(const char* name, const FileIdentity& identity,
                     const std::source_location& where) {
    if (!identity.known) {
        return;
    }
    SeenFile* free_entry = nullptr;
    for (SeenFile& seen : seen_files) {
        if (seen.name == nullptr) {
            free_entry = free_entry == nullptr ? &seen : free_entry;
            continue;
        }
        if (std::strcmp(seen.name, name) == 0) {
            free_entry = &seen; // the name's own entry, brought up to date
            continue;
        }
        if (seen.identity == identity) {
            fail_run(FailureCode::path_file_access_error, where);
        }
    }
    if (free_entry != nullptr) {
        *free_entry = SeenFile{name, identity};
    }
}

} // namespace

namespace {

// A name the shell would give a folder it entered: absolute, with no empty, "." or ".."
// component. Any other is not the shell's, and tells nothing.
bool is_canonical_folder_name(const char* path) {
    if (!is_absolute_path(path)) {
        return false;
    }
    const char* at = path + root_length(path);
    if (*at == '\0') {
        return true; // the root itself
    }
    for (;;) {
        const std::size_t length = component_length(at);
        if (length == 0 || (length == 1 && at[0] == '.') ||
            (length == 2 && at[0] == '.' && at[1] == '.')) {
            return false;
        }
        at += length;
        if (*at == '\0') {
            return true;
        }
        ++at; // the separator
    }
}

// The working folder as the walk knows it: the identity, and the mount it lies in.
[[maybe_unused]] FileError working_folder(FileIdentity& identity) {
    const EntryLook here = look_at_folder(CURRENT_FOLDER);
    if (here.error != FileError::none) {
        return here.error;
    }
    const MountLook mount = look_at_mount(CURRENT_FOLDER, nullptr);
    if (mount.error != FileError::none) {
        return mount.error;
    }
    identity = here.identity;
    identity.mount = mount.mount;
    return FileError::none;
}

// The operator's shell entered the working folder by the name in PWD; a player who can write
// a folder on that name's way could have put a link there, to a folder of root's, just
// before. Walked again under the rules of a game file's name, the name must still lead to
// the working folder: the same file in the same mount. Not walked when the shell did not say,
// nor when the working folder has been removed: it holds no names to harm, and the openings
// find that out themselves.
[[maybe_unused]] FileError check_named_folder() {
    const char* named = environment_value(process_environment(), "PWD=");
    if (named == nullptr || !is_canonical_folder_name(named)) {
        return FileError::none;
    }
    FileIdentity here;
    if (const FileError error = working_folder(here); error != FileError::none) {
        return error == FileError::file_missing ? FileError::none : error; // removed
    }
    const bool here_removed = look_at_folder(CURRENT_FOLDER).link_count == 0;
    WalkEnd end;
    FileError walked = walk_to(named, WalkRules::game_file, end);
    FileIdentity reached;
    if (named[root_length(named)] == '\0' && walked == FileError::is_directory) {
        // The root: the walk stands in it, and looks at nothing below it.
        const EntryLook root = holding_folder(end);
        walked = root.error;
        reached = root.identity;
        reached.mount = end.mount;
    } else if (walked == FileError::none && end.look.kind == EntryKind::folder) {
        reached = end.look.identity;
    } else if (walked == FileError::none && end.look.kind == EntryKind::missing) {
        walked = FileError::file_missing;
    }
    end_walk(end);
    if ((walked == FileError::file_missing || walked == FileError::path_missing) && here_removed) {
        return FileError::none;
    }
    if (walked != FileError::none) {
        return walked;
    }
    const bool same = reached.known && here.known && reached == here && reached.mount == here.mount;
    return same ? FileError::none : FileError::not_trusted;
}

// No name in the working folder is looked at before its mount is checked; a name that is a
// mount point (a mount at a game name) is refused, whoever mounted it.
[[maybe_unused]] FileError check_names_mounts(std::span<const char* const> names) {
    std::uint64_t here = 0;
    if (const FileError error = check_folder_mount(CURRENT_FOLDER, here);
        error != FileError::none) {
        return error;
    }
    for (const char* name : names) {
        const MountLook look = look_at_mount(CURRENT_FOLDER, name);
        if (look.error != FileError::none) {
            return look.error;
        }
        if (look.found && look.mount != here) {
            return FileError::sharing_violation;
        }
    }
    return FileError::none;
}

// A failure of the system itself is reported as what it is; anything else that keeps the
// walk from the working folder, or the working folder from being trusted, is a refusal.
[[maybe_unused]] FileError as_refusal(FileError error) {
    switch (error) {
    case FileError::none:
    case FileError::no_handles:
    case FileError::out_of_memory:
    case FileError::io_error:
    case FileError::no_such_unit:
    case FileError::not_ready:
    case FileError::unknown_media:
        return error;
    default:
        return FileError::not_trusted;
    }
}

FileError working_folder_verdict = FileError::none;

} // namespace

void check_working_folder() {
    working_folder_verdict = FileError::none;
    if constexpr (SHELL_NAMES_THE_WORKING_FOLDER) {
        working_folder_verdict = as_refusal(check_named_folder());
    }
    if constexpr (OTHERS_MOUNT_FILE_SYSTEMS) {
        if (working_folder_verdict == FileError::none) {
            std::uint64_t here = 0;
            working_folder_verdict = as_refusal(check_folder_mount(CURRENT_FOLDER, here));
        }
    }
}

void check_names_answer(std::span<const char* const> names, const std::source_location& where) {
    FileError error = working_folder_verdict;
    if constexpr (OTHERS_MOUNT_FILE_SYSTEMS) {
        if (error == FileError::none) {
            error = check_names_mounts(names);
        }
    }
    if (error != FileError::none) {
        fail_run(failure_for_file_error(error, FileStep::open, ChannelUse::text_file), where);
    }
}

void check_distinct_files(std::span<const char* const> names, std::span<const ChannelUse> uses,
                          const std::source_location& where) {
    if constexpr (!FILES_HAVE_IDENTITIES) {
        return; // two names are never one file, and a look would tell nothing else
    } else {
        for (std::size_t i = 0; i < names.size(); ++i) {
            const FileResult found = identify_file(names[i]);
            if (found.error != FileError::none) {
                // As the opening sorts it: a text file is created when missing, the record
                // file opened first.
                const ChannelUse use = i < uses.size() ? uses[i] : ChannelUse::text_file;
                const FileStep step =
                    use == ChannelUse::text_file ? FileStep::create : FileStep::open;
                fail_run(failure_for_file_error(found.error, step, use), where);
            }
            record_identity(names[i], found.identity, where);
        }
    }
}

void check_opened_file(const char* name, const FileIdentity& opened,
                       const std::source_location& where) {
    record_identity(name, opened, where);
}

} // namespace newgame

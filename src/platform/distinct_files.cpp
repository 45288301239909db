#include "platform/distinct_files.hpp"

#include "platform/contract.hpp"
#include "platform/failure.hpp"
#include "platform/file_failure.hpp"
#include "platform/file_opening.hpp"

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

void check_names_answer(std::span<const char* const> names, const std::source_location& where) {
    if constexpr (OTHERS_MOUNT_FILE_SYSTEMS) {
        if (const FileError error = find_stalling_mounts(names); error != FileError::none) {
            fail_run(failure_for_file_error(error, FileStep::open, ChannelUse::text_file), where);
        }
    }
}

void check_distinct_files(std::span<const char* const> names, std::span<const ChannelUse> uses,
                          const std::source_location& where) {
    if constexpr (!FILES_HAVE_IDENTITIES) {
        return; // two names are never one file, and a look would tell nothing else
    } else {
        std::array<FileIdentity, SEEN_LIMIT> identities{};
        std::size_t count = 0;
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
            if (count < identities.size()) {
                identities[count++] = found.identity;
            }
        }
        // The files found are the ones the run will open: their claims are looked for at once.
        look_for_claims(std::span(identities.data(), count));
    }
}

void check_opened_file(const char* name, const FileIdentity& opened,
                       const std::source_location& where) {
    record_identity(name, opened, where);
}

} // namespace newgame

// The run's files must be different files, so that writing one can never destroy another
// (a hard link, or two links to one target, would make two names one file).
#pragma once

#include "platform/file_failure.hpp"
#include "platform/file_io.hpp"

#include <source_location>
#include <span>

namespace newgame {

// Looks, at start-up and before anything waits, at how the working folder was reached: the
// name the operator's shell entered it by (PWD) must still lead there, and it must lie in no
// other user's file system (mount_checks.hpp). What is found is reported by
// check_names_answer.
void check_working_folder();
// Stops the run with "Permission denied", before anything is touched, when
// check_working_folder found the working folder not to be trusted, or when a file system that
// another user answers for could hold up the openings of the names (a mount at one of them);
// with the failure of the error when the system itself failed.
void check_names_answer(std::span<const char* const> names,
                        const std::source_location& where = std::source_location::current());
// Stops the run with "Path/File access error" when two of the names lead to one file, and
// with the failure that the opening of a name would meet when the way to it fails (uses[i]:
// what names[i] is opened as). Names that lead to no file yet, or to no regular file, are
// passed over; their openings are checked instead. Nothing is looked at on a system whose
// files have no identity.
void check_distinct_files(std::span<const char* const> names, std::span<const ChannelUse> uses,
                          const std::source_location& where = std::source_location::current());
// Called with each file just opened under a name, with the identity its opening gave: stops
// the run the same way when it is a file that another name was found to lead to, so that a
// change of the directory since the check is caught before the file is emptied or written.
void check_opened_file(const char* name, const FileIdentity& opened,
                       const std::source_location& where);

} // namespace newgame

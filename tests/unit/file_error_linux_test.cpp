// The system's error numbers as the file service sorts them, and the failure each one
// becomes. Device-level conditions cannot be made for real on a test machine; this table
// is where their sorting is shown.
#include "platform/file_failure.hpp"
#include "platform/file_io.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace newgame {
namespace {

struct ErrnoCase {
    int native;
    FileError error;
    // The failure when writing a record of the location file and when creating a text file.
    FailureCode at_record_write;
    FailureCode at_text_create;
};

TEST(FileErrorFromNative, ErrnoValuesBecomeFileErrorsAndFailures) {
    using E = FileError;
    using C = FailureCode;
    const ErrnoCase cases[] = {
        {ENOENT, E::file_missing, C::path_file_access_error, C::path_not_found},
        {ENOTDIR, E::path_missing, C::path_file_access_error, C::path_not_found},
        {EACCES, E::access_denied, C::path_file_access_error, C::path_file_access_error},
        {EPERM, E::access_denied, C::path_file_access_error, C::path_file_access_error},
        {EISDIR, E::is_directory, C::path_file_access_error, C::path_file_access_error},
        {EROFS, E::write_protected, C::permission_denied, C::permission_denied},
        {ETXTBSY, E::sharing_violation, C::permission_denied, C::permission_denied},
        {EMFILE, E::no_handles, C::path_file_access_error, C::too_many_files},
        {ENFILE, E::no_handles, C::path_file_access_error, C::too_many_files},
        {ENOSPC, E::no_space, C::disk_full, C::too_many_files},
        {EDQUOT, E::no_space, C::disk_full, C::too_many_files},
        {ENOMEM, E::out_of_memory, C::path_file_access_error, C::out_of_memory},
        {EIO, E::io_error, C::device_io_error, C::device_io_error},
        {ENXIO, E::no_such_unit, C::device_unavailable, C::device_unavailable},
        {ENODEV, E::no_such_unit, C::device_unavailable, C::device_unavailable},
        {ENOMEDIUM, E::not_ready, C::disk_not_ready, C::disk_not_ready},
        {EMEDIUMTYPE, E::unknown_media, C::disk_media_error, C::disk_media_error},
        {EBADF, E::other, C::path_file_access_error, C::path_file_access_error},
        {ELOOP, E::other, C::path_file_access_error, C::path_file_access_error},
        {ENAMETOOLONG, E::other, C::path_file_access_error, C::path_file_access_error},
        {EFBIG, E::no_space, C::disk_full, C::too_many_files},
        {EINVAL, E::other, C::path_file_access_error, C::path_file_access_error},
    };
    for (const ErrnoCase& c : cases) {
        EXPECT_EQ(file_error_from_native(c.native), c.error) << "errno " << c.native;
        EXPECT_EQ(failure_for_file_error(c.error, FileStep::write, FileKind::location_file),
                  c.at_record_write)
            << "errno " << c.native;
        EXPECT_EQ(failure_for_file_error(c.error, FileStep::create, FileKind::text_file),
                  c.at_text_create)
            << "errno " << c.native;
    }
    EXPECT_EQ(file_error_from_native(0), E::none);
    // Found by the file service itself rather than told by the system.
    for (const FileStep step : {FileStep::open, FileStep::create}) {
        for (const FileKind kind : {FileKind::location_file, FileKind::text_file}) {
            EXPECT_EQ(failure_for_file_error(E::foreign_link, step, kind), C::permission_denied);
            EXPECT_EQ(failure_for_file_error(E::not_regular_file, step, kind),
                      C::path_file_access_error);
        }
    }
}

} // namespace
} // namespace newgame

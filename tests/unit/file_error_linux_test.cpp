// The system's error numbers as the file service sorts them. Device-level conditions cannot
// be made for real on a test machine; this table is where their sorting is shown, and the
// failure-code table of the file failures tells what each kind becomes.
#include "platform/file_io.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace newgame {
namespace {

TEST(FileErrorFromNative, ErrnoValuesBecomeFileErrors) {
    using E = FileError;
    const std::pair<int, FileError> cases[] = {
        {ENOENT, E::file_missing},
        {ENOTDIR, E::path_missing},
        {EACCES, E::access_denied},
        {EPERM, E::access_denied},
        {EISDIR, E::is_directory},
        {EROFS, E::write_protected},
        {ETXTBSY, E::sharing_violation},
        {EMFILE, E::no_handles},
        {ENFILE, E::no_handles},
        {ENOSPC, E::no_space},
        {EDQUOT, E::no_space},
        {ENOMEM, E::out_of_memory},
        {EIO, E::io_error},
        {ENXIO, E::no_such_unit},
        {ENODEV, E::no_such_unit},
        {ENOMEDIUM, E::not_ready},
        {EMEDIUMTYPE, E::unknown_media},
        {EBADF, E::other},
        {ELOOP, E::other},
        {ENAMETOOLONG, E::other},
        {EFBIG, E::no_space},
        {EINVAL, E::other},
    };
    for (const auto& [native, error] : cases) {
        EXPECT_EQ(file_error_from_native(native), error) << "errno " << native;
    }
    EXPECT_EQ(file_error_from_native(0), E::none);
}

} // namespace
} // namespace newgame

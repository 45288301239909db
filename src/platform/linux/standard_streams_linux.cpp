/*
 * Writes bytes unbuffered to standard output or standard error, looping until all are taken or a
 * write fails.
 */
#include "platform/standard_streams.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace newgame {

StreamWrite write_to_stream(StandardStream stream, std::string_view bytes) {
    const int fd = stream == StandardStream::output ? STDOUT_FILENO : STDERR_FILENO;
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 also ends the loop, which might otherwise spin for ever; it sets no errno,
        // so no reason is given.
        if (put <= 0) {
            return StreamWrite{false, put < 0 ? std::strerror(errno) : nullptr};
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return StreamWrite{};
}

} // namespace newgame

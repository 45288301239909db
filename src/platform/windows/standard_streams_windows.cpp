#include "platform/standard_streams.hpp"

#include "platform/windows/last_error_windows.hpp"

#include <windows.h>

namespace newgame {

namespace {

// The texts of the C library for the errors a standard handle meets, so that an answer that
// cannot be written is explained in the same words on every platform.
const char* error_text(DWORD error) {
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "No space left on device";
    case ERROR_INVALID_HANDLE:
        return "Bad file descriptor";
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return "Broken pipe";
    case ERROR_ACCESS_DENIED:
        return "Permission denied";
    default:
        return "Input/output error";
    }
}

StreamWrite write_bytes(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD put = 0;
        if (WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) == 0) {
            return StreamWrite{false, error_text(last_error())};
        }
        if (put == 0) {
            return StreamWrite{false, nullptr};
        }
        bytes.remove_prefix(put);
    }
    return StreamWrite{};
}

} // namespace

// A text line on Windows ends in CR LF: every LF goes out as CR LF, as the C library's text
// mode writes it. No handle at all is a closed descriptor.
StreamWrite write_to_stream(StandardStream stream, std::string_view bytes) {
    const HANDLE handle =
        GetStdHandle(stream == StandardStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return StreamWrite{false, error_text(ERROR_INVALID_HANDLE)};
    }
    while (!bytes.empty()) {
        const std::size_t line_end = bytes.find('\n');
        const std::size_t length = line_end == std::string_view::npos ? bytes.size() : line_end;
        StreamWrite written = write_bytes(handle, std::string_view(bytes.data(), length));
        if (written.written && line_end != std::string_view::npos) {
            written = write_bytes(handle, "\r\n");
        }
        if (!written.written) {
            return written;
        }
        bytes.remove_prefix(line_end == std::string_view::npos ? length : length + 1);
    }
    return StreamWrite{};
}

} // namespace newgame

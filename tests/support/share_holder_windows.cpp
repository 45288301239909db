// Holds the named file the way another program may: open for reading, letting others only
// read; or, with "lock" after the name ("lock shared" for a shared one), open to everyone and
// a byte-range lock of its first record taken. Says "held" once it holds the file and lets go
// when its standard input ends.
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        return 2;
    }
    const bool lock = argc > 2 && std::strcmp(argv[2], "lock") == 0;
    const HANDLE held =
        CreateFileA(argv[1], GENERIC_READ | (lock ? GENERIC_WRITE : 0),
                    lock ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : FILE_SHARE_READ,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        return 1;
    }
    OVERLAPPED first{};
    const DWORD kind = argc > 3 ? 0 : LOCKFILE_EXCLUSIVE_LOCK;
    if (lock && LockFileEx(held, kind | LOCKFILE_FAIL_IMMEDIATELY, 0, 33, 0, &first) == 0) {
        return 1;
    }
    DWORD moved = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "held\n", 5, &moved, nullptr);
    char ignored = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &ignored, 1, &moved, nullptr) != 0 &&
           moved != 0) {
    }
    CloseHandle(held);
    return 0;
}

// Holds the runs' turn as another run of the same operator would, or tries to as another user
// could: the lock file named (the run's own, %ProgramData%\newgame\newgame.lock for an
// administrator) opened and its whole range locked. Says "held" once it holds the turn, and
// lets go when its standard input ends; says "refused" when it cannot open or lock the file.
#include <windows.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const HANDLE file =
        CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    OVERLAPPED whole{};
    DWORD moved = 0;
    if (file == INVALID_HANDLE_VALUE ||
        LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                   &whole) == 0) {
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "refused\n", 8, &moved, nullptr);
        return 1;
    }
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "held\n", 5, &moved, nullptr);
    char ignored = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &ignored, 1, &moved, nullptr) != 0 &&
           moved != 0) {
    }
    CloseHandle(file);
    return 0;
}

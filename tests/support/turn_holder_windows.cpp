// Takes the runs' turn of its current directory the way any user of the machine could, the
// name being predictable: a mutex it owns, or an event under the same name, in the namespace
// given ("Global" or "Local"). Says "held" once it holds it and lets go when its standard
// input ends.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    const HANDLE directory = CreateFileW(
        L".", FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // The directory's 128-bit file ID and its volume, or where the volume gives no file IDs,
    // its file index.
    unsigned long long volume = 0;
    unsigned long long high = 0;
    unsigned long long low = 0;
    FILE_ID_INFO id{};
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandleEx(directory, FileIdInfo, &id, sizeof id) != 0) {
        volume = id.VolumeSerialNumber;
        std::memcpy(&low, id.FileId.Identifier, sizeof low);
        std::memcpy(&high, id.FileId.Identifier + sizeof low, sizeof high);
    } else if (GetFileInformationByHandle(directory, &information) != 0) {
        volume = information.dwVolumeSerialNumber;
        low = (static_cast<unsigned long long>(information.nFileIndexHigh) << 32) |
              information.nFileIndexLow;
    } else {
        return 1;
    }
    CloseHandle(directory);
    char name[80];
    std::snprintf(name, sizeof name, "%s\\newgame-%016llX-%016llX%016llX", argv[2], volume, high,
                  low);
    const HANDLE held = std::strcmp(argv[1], "event") == 0
                            ? CreateEventA(nullptr, TRUE, FALSE, name)
                            : CreateMutexA(nullptr, TRUE, name);
    if (held == nullptr) {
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

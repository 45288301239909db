// Prints what Windows itself reads from a program's resources, one item a line: its
// FileVersion and ProductVersion ("-" when missing), then its manifest as stored.
#include <windows.h>

#include <string>

namespace {

void write_out(const std::string& text) {
    DWORD put = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &put,
              nullptr);
}

// The size is asked first because the caller must supply the buffer for the version block. A
// failure at any step gives "-", so the output keeps its line for this item.
std::string version_value(const std::wstring& path, const wchar_t* name) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) {
        return "-";
    }
    std::string block(size, '\0');
    if (GetFileVersionInfoW(path.c_str(), 0, size, block.data()) == 0) {
        return "-";
    }
    void* value = nullptr;
    UINT length = 0;
    // Just this one language and code page table is searched; a value stored under another comes
    // out as "-".
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (VerQueryValueW(block.data(), query.c_str(), &value, &length) == 0 || length == 0) {
        return "-";
    }
    // The value points into `block`, so it must be copied before the function returns.
    const auto* wide = static_cast<const wchar_t*>(value);
    std::string text;
    // The length counts the closing null, which is left out: "1.2" has length 4 and indices 0 to 2
    // are copied.
    for (UINT i = 0; i + 1 < length; ++i) {
        text += static_cast<char>(wide[i]); // the versions are ASCII
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const std::string narrow = argv[1];
    const std::wstring path(narrow.begin(), narrow.end());
    write_out(version_value(path, L"FileVersion") + "\n");
    write_out(version_value(path, L"ProductVersion") + "\n");
    // Mapped as data, the program's code is not run. Both version lines are already written, so
    // they remain even when this fails.
    const HMODULE program = LoadLibraryExW(
        path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (program == nullptr) {
        return 1;
    }
    const HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    const HGLOBAL loaded = found != nullptr ? LoadResource(program, found) : nullptr;
    if (loaded == nullptr) {
        return 1;
    }
    // A resource carries no closing null, so its length has to come from SizeofResource.
    write_out(std::string(static_cast<const char*>(LockResource(loaded)),
                          SizeofResource(program, found)));
    return 0;
}

// Files for the tests: fresh scratch directories, and the bytes of files read and written
// whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace newgame::testing {

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);
// Writes a program (a script, say) that anyone may run.
void make_executable(const std::filesystem::path& path, const std::string& bytes);

// Who besides its owner may put entries into a scratch directory.
enum class Openness : std::uint8_t {
    shared,        // anyone, sticky (01777), like /tmp: players may add their own files
    operators_own, // nobody (0755): a link in it is followed, a program in it started
};

// A fresh directory under the system's temporary directory, removed afterwards: root's (the
// operator's), 01777 like /tmp unless asked to be the operator's own.
class ScratchDirectory {
  public:
    explicit ScratchDirectory(Openness openness = Openness::shared);
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// Makes a folder that nobody but its owner may write (0755, whatever the umask): where the
// operator keeps links to be followed and programs to be started.
std::filesystem::path make_closed_folder(const std::filesystem::path& path);

// The names of the files in a directory, sorted.
std::vector<std::string> directory_listing(const std::filesystem::path& directory);

} // namespace newgame::testing

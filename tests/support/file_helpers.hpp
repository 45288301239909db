// Files for the tests: fresh scratch directories, and the bytes of files read and written
// whole.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace newgame::testing {

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);
// Writes a program (a script, say) that anyone may run.
void make_executable(const std::filesystem::path& path, const std::string& bytes);

// A fresh directory under the system's temporary directory, removed afterwards: root's
// (the operator's), 01777 like /tmp.
class ScratchDirectory {
  public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// The names of the files in a directory, sorted.
std::vector<std::string> directory_listing(const std::filesystem::path& directory);

} // namespace newgame::testing

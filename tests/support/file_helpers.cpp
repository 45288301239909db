#include "file_helpers.hpp"
#include "program_run.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace newgame::testing {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void make_executable(const std::filesystem::path& path, const std::string& bytes) {
    write_file(path, bytes);
    std::filesystem::permissions(path, std::filesystem::perms(0755));
}

ScratchDirectory::ScratchDirectory(Openness openness) {
    std::string pattern = (std::filesystem::temp_directory_path() / "newgame-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
    // Other users (setpriv tests) must be able to enter it, and in a shared one make files;
    // sticky, like /tmp, so that only the owner of an entry may move it out. Wine shows no
    // sticky bit, only a folder everyone may write: under it every scratch folder is the
    // operator's, which others may only enter.
    using std::filesystem::perms;
    std::filesystem::permissions(path_, openness == Openness::shared && !runs_under_launcher()
                                            ? perms::all | perms::sticky_bit
                                            : perms(0755));
}

std::filesystem::path make_closed_folder(const std::filesystem::path& path) {
    std::filesystem::create_directories(path);
    std::filesystem::permissions(path, std::filesystem::perms(0755));
    return path;
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> directory_listing(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace newgame::testing

// The Windows file openings: only regular files, whatever the name leads to, and one identity
// for every way to one file.
#include "platform/file_io.hpp"
#include "platform/file_opening.hpp"
#include "platform/windows/file_look_windows.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace newgame {
namespace {

namespace fs = std::filesystem;

// A directory of its own under the temporary directory, removed afterwards.
struct ScratchFolder {
    // The process ID keeps two runs at the same time out of each other's folder. Tests of one
    // process share the name, so each relies on the one before it having removed its folder.
    fs::path path =
        fs::temp_directory_path() / ("newgame-opening-" + std::to_string(GetCurrentProcessId()));
    ScratchFolder() { fs::create_directories(path); }
    ~ScratchFolder() {
        std::error_code ignored;
        // The overload with an error code reports a failed removal instead of throwing, which
        // would end the program if it came out of a destructor.
        fs::remove_all(path, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string name(const char* leaf) const { return (path / leaf).string(); }
};

struct Opening {
    const char* what;
    FileResult (*open)(const char* name);
};

// Both tests run each row, so a new way to open a file is covered by adding it here. The lambda
// fixes the access argument to fit the pointer's one-parameter signature.
const Opening OPENINGS[] = {
    {"open_existing_file",
     [](const char* name) { return open_existing_file(name, FileAccess::read_write); }},
    {"open_or_create_for_writing", open_or_create_for_writing},
};

TEST(WindowsFileOpening, DevicesAndDirectoriesAreNoGameFiles) {
    const ScratchFolder folder;
    fs::create_directory(folder.path / "LOCATION.DAT");
    // A pipe opened with a game file's access could block or swallow the run. Each look at
    // it takes one instance of it: one for each opening and one for identify_file.
    HANDLE pipes[4];
    // By that count the two rows of OPENINGS and identify_file take three of the four instances.
    // The handles stay open until the loop below is done, because a pipe's name exists only as
    // long as an instance of it does.
    for (HANDLE& pipe : pipes) {
        pipe = CreateNamedPipeW(LR"(\\.\pipe\newgame-opening)", PIPE_ACCESS_DUPLEX, 0,
                                PIPE_UNLIMITED_INSTANCES, 512, 512, 0, nullptr);
        ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    }
    const struct {
        std::string name;
        FileError expected;
    } cases[] = {
        {"NUL", FileError::not_regular_file},
        {R"(\\.\pipe\newgame-opening)", FileError::not_regular_file},
        {R"(\\.\NUL)", FileError::not_regular_file},
        {folder.name("LOCATION.DAT"), FileError::is_directory},
    };
    for (const auto& c : cases) {
        for (const Opening& opening : OPENINGS) {
            const FileResult result = opening.open(c.name.c_str());
            EXPECT_EQ(result.error, c.expected) << opening.what << " of " << c.name;
            // The expectation above does not stop the test, so a file opened against the rule is
            // closed here. A handle left open could keep the scratch folder from being removed.
            if (result.error == FileError::none) {
                close_file(result.file);
            }
        }
        const FileResult identified = identify_file(c.name.c_str());
        EXPECT_FALSE(identified.identity.known) << c.name;
    }
    EXPECT_TRUE(fs::is_directory(folder.path / "LOCATION.DAT"));
    for (const HANDLE pipe : pipes) {
        CloseHandle(pipe);
    }
}

TEST(WindowsFileOpening, EveryOpeningOfOneFileHasItsIdentityAndNoOther) {
    const ScratchFolder folder;
    const std::string one = folder.name("PLAYER.IDX");
    const std::string other = folder.name("ASCI-MAP");
    // The temporary stream is closed at the end of the statement, so the text is written and no
    // handle is left when the openings begin.
    std::ofstream(one) << "kept";
    std::ofstream(other) << "other";
    const FileResult found = identify_file(one.c_str());
    ASSERT_EQ(found.error, FileError::none);
    const FileIdentity named = found.identity;
    // Unknown identities compare equal, so without this check the comparisons below could pass on
    // two files that were never identified.
    ASSERT_TRUE(named.known);
    EXPECT_NE(identify_file(other.c_str()).identity, named);
    for (const Opening& opening : OPENINGS) {
        const FileResult result = opening.open(one.c_str());
        ASSERT_EQ(result.error, FileError::none) << opening.what;
        const FileResult opened = identify_open_file(result.file);
        EXPECT_EQ(opened.error, FileError::none) << opening.what;
        EXPECT_EQ(opened.identity, named) << opening.what;
        close_file(result.file);
    }
    // Neither opening may truncate: the second one creates missing files, yet must leave the text
    // of an existing one.
    std::ifstream kept(one);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
    // A missing name is created by the openings that create, and only by them.
    const std::string missing = folder.name("BULLETIN.WAL");
    EXPECT_EQ(open_existing_file(missing.c_str(), FileAccess::read_only).error,
              FileError::file_missing);
    // A missing name is no error here, only an unknown identity. Asked after the failed opening
    // and before the creating one, this also shows that the first did not leave a file behind.
    const FileResult nothing = identify_file(missing.c_str());
    EXPECT_EQ(nothing.error, FileError::none);
    EXPECT_FALSE(nothing.identity.known);
    const FileResult made = open_or_create_for_writing(missing.c_str());
    ASSERT_EQ(made.error, FileError::none);
    const FileResult made_identity = identify_open_file(made.file);
    EXPECT_EQ(made_identity.error, FileError::none);
    EXPECT_EQ(made_identity.identity, identify_file(missing.c_str()).identity);
    close_file(made.file);
}

} // namespace
} // namespace newgame

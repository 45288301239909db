// Media made for a test: a small tmpfs, a file made read-only by a mount over itself. The
// mounts are made in a mount namespace of the test process's own, so that nothing outside it
// ever sees them, even when the process dies in the middle of a test.
#pragma once

#include "file_helpers.hpp"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace newgame::testing {

std::size_t page_size();

// Empty once the test process has a mount namespace of its own, else why it cannot.
const std::string& why_no_private_mounts();

// A small tmpfs on a fresh directory, unmounted again whatever the test's outcome.
class TmpfsDirectory {
  public:
    explicit TmpfsDirectory(std::size_t pages, const std::string& more_options = "");
    ~TmpfsDirectory();
    TmpfsDirectory(const TmpfsDirectory&) = delete;
    TmpfsDirectory& operator=(const TmpfsDirectory&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why_not() const { return why_not_; }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    bool make_read_only();
    std::size_t free_bytes() const;
    // Takes up the whole medium with a filler file, then gives back exactly `pages` pages.
    // Fails the test with a fatal failure when the medium does not behave so; call it within
    // ASSERT_NO_FATAL_FAILURE.
    void fill_leaving(std::size_t pages);
    // Takes every inode the medium has left.
    void fill_inodes();

  private:
    ScratchDirectory scratch_;
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string why_not_;
};

// An empty /run of the test's own, as root has it (root's, 0755), for as long as the object
// lives: the runs of the test take their turns there, apart from every other run on the
// machine, so that a test may hold the turn as long as it likes.
class PrivateRunFolder {
  public:
    PrivateRunFolder();
    ~PrivateRunFolder();
    PrivateRunFolder(const PrivateRunFolder&) = delete;
    PrivateRunFolder& operator=(const PrivateRunFolder&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why_not() const { return why_not_; }

  private:
    bool mounted_ = false;
    std::string why_not_;
};

// The place of the test operator's runs' turn: for root a /run of the test's own, mounted
// here, for a normal user the runtime folder of its own that the test process was given.
class OperatorsTurnPlace {
  public:
    OperatorsTurnPlace();
    OperatorsTurnPlace(const OperatorsTurnPlace&) = delete;
    OperatorsTurnPlace& operator=(const OperatorsTurnPlace&) = delete;

    bool ready() const { return why_not_.empty(); }
    const std::string& why_not() const { return why_not_; }
    // The lock file the operator's runs take their turns by.
    const std::filesystem::path& lock() const { return lock_; }

  private:
    std::optional<PrivateRunFolder> run_folder_;
    std::filesystem::path lock_;
    std::string why_not_;
};

// One file made read-only by mounting it over itself, unmounted again in any case.
class ReadOnlyFile {
  public:
    explicit ReadOnlyFile(const std::filesystem::path& file);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool read_only() const { return mounted_ && why_not_.empty(); }
    const std::string& why_not() const { return why_not_; }

  private:
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string why_not_;
};

// A FUSE file system of another user (nobody's, open to everyone as user_allow_other lets a
// user make it) whose program tells what its root is and answers nothing else: whatever looks
// up a name in it, opens or lists it waits until the object goes, which ends the connection.
class SilentFuseMount {
  public:
    // `as_roots`: its root shows as root's, as a player's program may well say it is.
    explicit SilentFuseMount(const std::filesystem::path& at, bool as_roots = false);
    ~SilentFuseMount();
    SilentFuseMount(const SilentFuseMount&) = delete;
    SilentFuseMount& operator=(const SilentFuseMount&) = delete;

    bool mounted() const { return mounted_ && why_not_.empty(); }
    const std::string& why_not() const { return why_not_; }
    // Ends the connection and the mount: whatever waits for an answer gets an error. The
    // connection is aborted through /sys/fs/fuse/connections, where fusectl can be mounted
    // (in the test's namespace), before the program's handle is closed.
    void end_connection();

  private:
    void answer_until_stopped(bool folder);
    void abort_connection();

    std::filesystem::path path_;
    bool as_roots_ = false;
    int fuse_fd_ = -1;
    bool mounted_ = false;
    std::string why_not_;
    std::atomic<bool> stop_{false};
    std::thread answering_;
};

// Mounts that make the table of mounts as long as a busy server's: `count` folders with long
// names on a tmpfs of the test's own, each with a tmpfs mounted on it, all taken out again at
// the end. Mounts made after them come after them in the table.
class PaddingMounts {
  public:
    explicit PaddingMounts(int count);
    ~PaddingMounts();
    PaddingMounts(const PaddingMounts&) = delete;
    PaddingMounts& operator=(const PaddingMounts&) = delete;

    bool mounted() const { return mounted_ && why_not_.empty(); }
    const std::string& why_not() const { return why_not_; }

  private:
    ScratchDirectory scratch_;
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string why_not_;
};

// Why a player's FUSE file system of the tests' own (newgame_player_fs) cannot be mounted
// here, or empty when it can.
std::string why_no_player_file_system();

// The player's FUSE file system: `folder` shown at `at` by newgame_player_fs with the options
// given (--as-root, --detach-at-root), as another user's mount; ended, and its mount taken
// out, when the object goes. Nothing of the test may look into `at` meanwhile: root's first
// look is what --detach-at-root waits for.
class PlayerFileSystem {
  public:
    PlayerFileSystem(const std::filesystem::path& folder, const std::filesystem::path& at,
                     const std::vector<std::string>& options);
    ~PlayerFileSystem();
    PlayerFileSystem(const PlayerFileSystem&) = delete;
    PlayerFileSystem& operator=(const PlayerFileSystem&) = delete;

    bool mounted() const { return why_not_.empty(); }
    const std::string& why_not() const { return why_not_; }

  private:
    std::filesystem::path at_;
    int program_ = -1;
    std::string why_not_;
};

// The line of the mount table for the mount at that point, the last of them; empty when none.
std::string mount_line_at(const std::filesystem::path& point);

} // namespace newgame::testing

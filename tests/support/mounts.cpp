#include "mounts.hpp"

#include "process_folder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/fuse.h>
#include <memory>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace newgame::testing {

namespace fs = std::filesystem;

std::size_t page_size() {
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

const std::string& why_no_private_mounts() {
    static const std::string failure = [] {
        if (geteuid() != 0) {
            return std::string("needs root to mount a file system for the test");
        }
        if (unshare(CLONE_NEWNS) != 0) {
            return std::string("cannot make a mount namespace: ") + std::strerror(errno);
        }
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return std::string("cannot make the mounts private: ") + std::strerror(errno);
        }
        return std::string();
    }();
    return failure;
}

TmpfsDirectory::TmpfsDirectory(std::size_t pages, const std::string& more_options)
    : path_(scratch_ / "game") {
    fs::create_directory(path_);
    why_not_ = why_no_private_mounts();
    if (!why_not_.empty()) {
        return;
    }
    const std::string options =
        "size=" + std::to_string(pages * page_size()) + ",mode=0777" + more_options;
    if (mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        why_not_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

TmpfsDirectory::~TmpfsDirectory() {
    if (mounted_) {
        umount2(path_.c_str(), MNT_DETACH);
    }
}

bool TmpfsDirectory::make_read_only() {
    return mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

std::size_t TmpfsDirectory::free_bytes() const {
    struct statvfs status {};
    statvfs(path_.c_str(), &status);
    return static_cast<std::size_t>(status.f_bavail) * status.f_frsize;
}

void TmpfsDirectory::fill_leaving(std::size_t pages) {
    const int fd = open((path_ / "FILLER").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(page_size(), 'f');
    std::size_t size = 0;
    while (write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
        size += block.size();
    }
    const int full = errno;
    const bool shrunk = size >= pages * page_size() &&
                        ftruncate(fd, static_cast<off_t>(size - pages * page_size())) == 0;
    close(fd);
    ASSERT_EQ(full, ENOSPC);
    ASSERT_TRUE(shrunk);
    ASSERT_EQ(free_bytes(), pages * page_size());
}

void TmpfsDirectory::fill_inodes() {
    for (int i = 0;; ++i) {
        const fs::path filler = path_ / ("FILLER" + std::to_string(i));
        const int fd = open(filler.c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0) {
            ASSERT_EQ(errno, ENOSPC);
            return;
        }
        close(fd);
    }
}

PrivateRunFolder::PrivateRunFolder() {
    why_not_ = why_no_private_mounts();
    if (!why_not_.empty()) {
        return;
    }
    if (mount("tmpfs", "/run", "tmpfs", 0, "size=1M,mode=0755") != 0) {
        why_not_ = std::string("cannot mount a tmpfs on /run: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

PrivateRunFolder::~PrivateRunFolder() {
    if (mounted_) {
        umount2("/run", MNT_DETACH);
    }
}

OperatorsTurnPlace::OperatorsTurnPlace() {
    if (geteuid() == 0) {
        run_folder_.emplace();
        lock_ = "/run/newgame.lock";
        if (!run_folder_->mounted()) {
            why_not_ = run_folder_->why_not();
        }
        return;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr) {
        // The test process always names one of its own: a missing one is the support's fault.
        ADD_FAILURE() << "XDG_RUNTIME_DIR is not set for the test process";
        why_not_ = "no runtime folder";
        return;
    }
    lock_ = std::filesystem::path(runtime) / "newgame.lock";
}

namespace {

// What a test writes stays in the build tree: scratch folders and tmux's sockets go to its
// temporary folder. Only the copies of the programs and a normal user's turns go to the
// process's own folder under /tmp (process_folder.hpp), gone with the process, and the
// scratch folders too where the build tree lies below a folder that others may write.
// The builder's umask (0002 and 0007 are common) stays in force, as the operator's would: a
// test that needs a folder closed to the players sets its mode itself (make_closed_folder,
// ScratchDirectory), as newgame counts a group-writable folder as the players'. Every test
// process takes its runs' turns in a place of its own: root's in a /run of its own, a normal
// user's in a runtime and home folder of its own. A test may hold the turn for seconds (a
// traced run, an interpreter kept waiting for a signal), and one shared place would hold up
// the runs of every other test on the machine, past the bound to a refusal. A test that needs
// a /run of its own within the process still mounts another.
//
// The build's temporary folder, unless the suite names another in the build tree (the Windows
// suite's lies on the prefix's drive C:).
const char* temporary_folder() {
    const char* named = std::getenv("NEWGAME_TEST_TEMPORARY_DIR");
    return named != nullptr && *named != '\0' ? named : NEWGAME_TEST_TEMPORARY_DIR;
}

class OwnPlacesForTheProcess : public ::testing::Environment {
  public:
    void SetUp() override {
        // Made before any mount namespace of the process's own, which its watcher would keep.
        const fs::path& own = process_folder();
        setenv("TMPDIR", scratch_place(temporary_folder()).c_str(), 1);
        setenv("TMUX_TMPDIR", temporary_folder(), 1);
        if (geteuid() == 0) {
            folder_ = std::make_unique<PrivateRunFolder>();
            return;
        }
        // Below the process's folder, as the build tree may lie below a folder others write.
        turns_ = own / "turns";
        fs::create_directory(turns_);
        fs::permissions(turns_, fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", turns_.c_str(), 1);
        setenv("HOME", turns_.c_str(), 1);
    }
    void TearDown() override {
        folder_.reset();
        if (!turns_.empty()) {
            std::error_code ignored;
            fs::remove_all(turns_, ignored);
        }
    }

  private:
    std::unique_ptr<PrivateRunFolder> folder_;
    fs::path turns_;
};

[[maybe_unused]] ::testing::Environment* const own_places =
    ::testing::AddGlobalTestEnvironment(new OwnPlacesForTheProcess);

} // namespace

ReadOnlyFile::ReadOnlyFile(const fs::path& file) : path_(file) {
    why_not_ = why_no_private_mounts();
    if (!why_not_.empty()) {
        return;
    }
    if (mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        why_not_ = std::string("cannot bind-mount a file: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
    if (mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        why_not_ = std::string("cannot make the mount read-only: ") + std::strerror(errno);
    }
}

ReadOnlyFile::~ReadOnlyFile() {
    if (mounted_) {
        umount2(path_.c_str(), MNT_DETACH);
    }
}

namespace {

// Reads the next request; its header, or an opcode of 0 when the read fails.
fuse_in_header next_request(int fd, std::vector<char>& buffer) {
    fuse_in_header header{};
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got >= static_cast<ssize_t>(sizeof header)) {
        std::memcpy(&header, buffer.data(), sizeof header);
    }
    return header;
}

bool reply(int fd, std::uint64_t unique, int error, const void* body, std::size_t size) {
    fuse_out_header header{};
    header.len = static_cast<std::uint32_t>(sizeof header + size);
    header.error = error;
    header.unique = unique;
    std::vector<char> message(sizeof header + size);
    std::memcpy(message.data(), &header, sizeof header);
    if (size > 0) {
        std::memcpy(message.data() + sizeof header, body, size);
    }
    return write(fd, message.data(), message.size()) == static_cast<ssize_t>(message.size());
}

} // namespace

SilentFuseMount::SilentFuseMount(const fs::path& at, bool as_roots)
    : path_(at), as_roots_(as_roots) {
    why_not_ = why_no_private_mounts();
    if (!why_not_.empty()) {
        return;
    }
    fuse_fd_ = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse_fd_ < 0) {
        why_not_ = std::string("cannot open /dev/fuse: ") + std::strerror(errno);
        return;
    }
    const bool folder = fs::is_directory(at);
    const std::string options = "fd=" + std::to_string(fuse_fd_) +
                                (folder ? ",rootmode=40755" : ",rootmode=100644") +
                                ",user_id=65534,group_id=65534,allow_other";
    if (mount("silent", at.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        why_not_ = std::string("cannot mount a FUSE file system: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
    answering_ = std::thread([this, folder] { answer_until_stopped(folder); });
}

// The start, the root's attributes (for long), and whether one may enter, as a file system
// that cannot tell (ENOSYS), which the kernel then never asks again; nothing else.
void SilentFuseMount::answer_until_stopped(bool folder) {
    std::vector<char> buffer(std::size_t{1} << 20);
    while (!stop_) {
        pollfd waiting{fuse_fd_, POLLIN, 0};
        constexpr int PAUSE_MILLISECONDS = 50;
        if (poll(&waiting, 1, PAUSE_MILLISECONDS) <= 0 || (waiting.revents & POLLIN) == 0) {
            if ((waiting.revents & (POLLERR | POLLHUP)) != 0) {
                return;
            }
            continue;
        }
        const fuse_in_header request = next_request(fuse_fd_, buffer);
        if (request.opcode == FUSE_INIT) {
            fuse_init_out init{};
            init.major = FUSE_KERNEL_VERSION;
            init.minor = FUSE_KERNEL_MINOR_VERSION;
            init.max_write = 4096;
            reply(fuse_fd_, request.unique, 0, &init, sizeof init);
        } else if (request.opcode == FUSE_ACCESS) {
            reply(fuse_fd_, request.unique, -ENOSYS, nullptr, 0);
        } else if (request.opcode == FUSE_GETATTR && request.nodeid == FUSE_ROOT_ID) {
            fuse_attr_out attributes{};
            constexpr std::uint64_t AN_HOUR = 3600;
            attributes.attr_valid = AN_HOUR;
            attributes.attr.ino = FUSE_ROOT_ID;
            attributes.attr.mode = folder ? (S_IFDIR | 0755) : (S_IFREG | 0644);
            attributes.attr.nlink = folder ? 2 : 1;
            attributes.attr.uid = as_roots_ ? 0 : 65534;
            attributes.attr.gid = as_roots_ ? 0 : 65534;
            reply(fuse_fd_, request.unique, 0, &attributes, sizeof attributes);
        } else if (request.opcode == 0) {
            return; // the connection ended
        }
    }
}

// The connection's folder is named by the device of the mount (the kernel's own dev_t, major
// shifted by 20), which the table tells without the file system being asked.
void SilentFuseMount::abort_connection() {
    const std::string line = mount_line_at(path_);
    unsigned major_number = 0;
    unsigned minor_number = 0;
    if (line.empty() ||
        std::sscanf(line.c_str(), "%*u %*u %u:%u", &major_number, &minor_number) != 2) {
        return;
    }
    const fs::path connections = "/sys/fs/fuse/connections";
    if (mount_line_at(connections).empty()) {
        mount("fusectl", connections.c_str(), "fusectl", 0, nullptr);
    }
    const fs::path abort =
        connections / std::to_string((major_number << 20) | minor_number) / "abort";
    const int fd = open(abort.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = write(fd, "1", 1);
        close(fd);
    }
}

void SilentFuseMount::end_connection() {
    stop_ = true;
    if (answering_.joinable()) {
        answering_.join();
    }
    if (mounted_) {
        abort_connection();
    }
    if (fuse_fd_ >= 0) {
        close(fuse_fd_); // the last handle: every request still waiting ends in an error
        fuse_fd_ = -1;
    }
    if (mounted_) {
        umount2(path_.c_str(), MNT_DETACH);
        mounted_ = false;
    }
}

SilentFuseMount::~SilentFuseMount() {
    end_connection();
}

std::string mount_line_at(const fs::path& point) {
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    std::string found;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 5 && fields >> field; ++i) {
        }
        if (field == point.string()) {
            found = line;
        }
    }
    return found;
}

PaddingMounts::PaddingMounts(int count) : path_(scratch_ / "padding") {
    why_not_ = why_no_private_mounts();
    if (!why_not_.empty()) {
        return;
    }
    fs::create_directory(path_);
    if (mount("padding", path_.c_str(), "tmpfs", 0, "size=1M,nr_inodes=20000,mode=0755") != 0) {
        why_not_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
    for (int i = 0; i < count; ++i) {
        const fs::path point = path_ / ("a-mount-of-the-machine-with-a-name-as-long-as-they-come-" +
                                        std::to_string(i));
        fs::create_directory(point);
        if (mount("padding", point.c_str(), "tmpfs", 0, "size=4k,mode=0755") != 0) {
            why_not_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
    }
}

PaddingMounts::~PaddingMounts() {
    if (mounted_) {
        umount2(path_.c_str(), MNT_DETACH); // the mounts on it go with it
    }
}

std::string why_no_player_file_system() {
    if (std::string(NEWGAME_PLAYER_FS_PATH).empty()) {
        return "newgame_player_fs was not built: libfuse3-dev is missing";
    }
    if (const std::string& why = why_no_private_mounts(); !why.empty()) {
        return why;
    }
    const int fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return std::string("no FUSE here: cannot open /dev/fuse: ") + std::strerror(errno);
    }
    close(fd);
    return "";
}

PlayerFileSystem::PlayerFileSystem(const fs::path& folder, const fs::path& at,
                                   const std::vector<std::string>& options)
    : at_(at) {
    why_not_ = why_no_player_file_system();
    if (!why_not_.empty()) {
        return;
    }
    int said[2] = {-1, -1};
    if (pipe2(said, O_CLOEXEC) != 0) {
        why_not_ = "no pipe";
        return;
    }
    std::vector<std::string> words = {NEWGAME_PLAYER_FS_PATH};
    words.insert(words.end(), options.begin(), options.end());
    words.insert(words.end(), {folder.string(), at.string()});
    program_ = fork();
    if (program_ == 0) {
        dup2(said[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(said[1]);
    // A bound, not a measure: the program mounts in milliseconds.
    pollfd waiting{said[0], POLLIN, 0};
    constexpr int WAIT_MILLISECONDS = 30000;
    char line[16] = {};
    const bool ready = poll(&waiting, 1, WAIT_MILLISECONDS) == 1 &&
                       read(said[0], line, sizeof line - 1) > 0 &&
                       std::strncmp(line, "mounted", 7) == 0;
    close(said[0]);
    if (!ready) {
        why_not_ = "newgame_player_fs did not mount its file system";
    }
}

PlayerFileSystem::~PlayerFileSystem() {
    if (program_ > 0) {
        kill(program_, SIGKILL); // its handle of /dev/fuse goes, and the connection with it
        waitpid(program_, nullptr, 0);
    }
    while (!mount_line_at(at_).empty() && umount2(at_.c_str(), MNT_DETACH) == 0) {
    }
}

} // namespace newgame::testing

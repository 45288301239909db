#include "process_folder.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace newgame::testing {

namespace {

std::runtime_error failure(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// A process of its own session, outside the test's process group, that a test's end, a
// crash or a kill at the time limit leaves running: it waits until the test process has gone
// (the pipe's last writer), then removes the folder.
void start_watcher(const std::string& folder) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw failure("pipe failed for the folder's watcher");
    }
    const pid_t child = fork();
    if (child < 0) {
        throw failure("fork failed for the folder's watcher");
    }
    if (child == 0) {
        // Forked twice, so that the watcher is nobody's child to wait for.
        if (fork() != 0) {
            _exit(0);
        }
        setsid();
        signal(SIGINT, SIG_IGN);
        signal(SIGHUP, SIG_IGN);
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, STDIN_FILENO);
        dup2(null_fd, STDOUT_FILENO);
        dup2(null_fd, STDERR_FILENO);
        close(ends[1]);
        const int watched = ends[0];
        for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) {
            if (fd != watched) {
                close(fd);
            }
        }
        char byte = 0;
        while (read(watched, &byte, 1) < 0 && errno == EINTR) {
        }
        execlp("rm", "rm", "-rf", "--", folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The write end stays open, unseen, for as long as this process lives.
}

struct Folder {
    fs::path path;
    pid_t owner = 0;
    Folder() {
        std::string pattern = "/tmp/newgame-tests-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            throw failure("mkdtemp failed under /tmp for the test process's folder");
        }
        path = pattern;
        owner = getpid();
        if (geteuid() == 0 && chmod(pattern.c_str(), 0711) != 0) {
            throw failure("chmod failed for " + pattern);
        }
        start_watcher(pattern);
    }
    ~Folder() {
        // Not in a forked child that exits: the folder is the test process's.
        if (getpid() == owner) {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};

} // namespace

const fs::path& process_folder() {
    static const Folder folder;
    return folder.path;
}

fs::path copied_program(const fs::path& built) {
    static std::mutex guard;
    static std::map<fs::path, fs::path> copies;
    const std::lock_guard<std::mutex> held(guard);
    if (const auto known = copies.find(built); known != copies.end()) {
        return known->second;
    }
    const fs::path bin = process_folder() / "bin";
    fs::create_directories(bin);
    fs::permissions(bin, fs::perms(0755));
    const fs::path copy = bin / built.filename();
    fs::copy_file(built, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms(0755));
    copies.emplace(built, copy);
    return copy;
}

fs::path scratch_place(const fs::path& in_build_tree) {
    std::error_code error;
    const fs::path real = fs::canonical(in_build_tree, error);
    bool closed = !error;
    for (fs::path folder = real; closed; folder = folder.parent_path()) {
        struct stat status {};
        closed = lstat(folder.c_str(), &status) == 0 &&
                 ((status.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (status.st_mode & S_ISVTX) != 0) &&
                 (status.st_uid == 0 || status.st_uid == geteuid());
        if (folder == folder.root_path()) {
            break;
        }
    }
    if (closed) {
        return in_build_tree;
    }
    const fs::path scratch = process_folder() / "scratch";
    fs::create_directories(scratch);
    fs::permissions(scratch, fs::perms(0755));
    return scratch;
}

} // namespace newgame::testing

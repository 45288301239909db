#include "program_run.hpp"

#include "process_folder.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <semaphore.h>
#include <signal.h>
#include <stdexcept>
#include <string_view>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace newgame::testing {

namespace {

std::vector<char*> as_argv(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    return argv;
}

// Reads both pipes to their end without letting either fill up.
void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    int open_count = 2;
    char buffer[4096];
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                (i == 0 ? out : err).append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
}

struct Pipe {
    int read_end = -1;
    int write_end = -1;
};

Pipe make_pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe failed: ") + std::strerror(errno));
    }
    return Pipe{.read_end = ends[0], .write_end = ends[1]};
}

// Set once root's runs are found to get no /dev/shm of their own (see private_shared_memory()):
// their segments are then swept up after every run, as a launcher's are.
bool sweep_after_every_run = false;

// libfaketime keeps its clock in a shared memory segment and a semaphore named for the
// process that loaded it first. newgame ends with _Exit, so libfaketime never removes them;
// they are removed here, while the ended child still holds its process id.
void remove_clock_segments(pid_t pid) {
    const std::string id = std::to_string(pid);
    shm_unlink(("/faketime_shm_" + id).c_str());
    sem_unlink(("/faketime_sem_" + id).c_str());
}

// Under a launcher (Wine), the processes it starts for the program load libfaketime too,
// and their segments are named for process ids unknown here. Once such a process has ended,
// nothing can use its segments any more: they are swept up after each run, so that they
// neither fill /dev/shm nor meet a later process that gets the same id.
void sweep_ended_clock_segments() {
    constexpr std::string_view PREFIX = "faketime_shm_";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(PREFIX, 0) != 0) {
            continue;
        }
        const std::string id = name.substr(PREFIX.size());
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const auto pid = static_cast<pid_t>(std::stol(id));
        if (kill(pid, 0) != 0 && errno == ESRCH) {
            remove_clock_segments(pid);
        }
    }
}

// The pair of a normal user's runs, made at the first use and removed when the test process
// ends: a semaphore of value 1 and a zeroed segment, larger than libfaketime's record.
class SharedClockState {
  public:
    SharedClockState()
        : semaphore_("/newgame-test-clock-" + std::to_string(getpid())),
          segment_("/newgame-test-clock-state-" + std::to_string(getpid())) {
        sem_t* semaphore = sem_open(semaphore_.c_str(), O_CREAT | O_EXCL, 0600, 1);
        const int segment = shm_open(segment_.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
        if (semaphore == SEM_FAILED || segment < 0 || ftruncate(segment, 4096) != 0) {
            throw std::runtime_error(std::string("cannot make the clock's shared state: ") +
                                     std::strerror(errno));
        }
        sem_close(semaphore);
        close(segment);
    }
    ~SharedClockState() {
        sem_unlink(semaphore_.c_str());
        shm_unlink(segment_.c_str());
    }
    SharedClockState(const SharedClockState&) = delete;
    SharedClockState& operator=(const SharedClockState&) = delete;
    std::string entry() const { return "FAKETIME_SHARED=" + semaphore_ + " " + segment_; }

  private:
    std::string semaphore_;
    std::string segment_;
};

} // namespace

std::optional<std::string> shared_clock_entry() {
    if (geteuid() == 0) {
        return std::nullopt;
    }
    static const SharedClockState state;
    return state.entry();
}

int spawn(const std::vector<std::string>& argv_words, const std::function<void()>& in_child) {
    if (argv_words.empty()) {
        throw std::invalid_argument("a command needs at least its program");
    }
    std::vector<std::string> words = argv_words;
    std::vector<char*> argv = as_argv(words);
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    }
    if (child == 0) {
        in_child();
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

int wait_for(int pid) {
    if (pid <= 0) {
        throw std::invalid_argument("no process to wait for");
    }
    siginfo_t ended{};
    while (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) != 0) {
        if (errno != EINTR) {
            throw std::runtime_error(std::string("waitid failed: ") + std::strerror(errno));
        }
    }
    remove_clock_segments(pid);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error(std::string("waitpid failed: ") + std::strerror(errno));
        }
    }
    if (sweep_after_every_run || runs_under_launcher()) {
        sweep_ended_clock_segments();
    }
    return status;
}

std::filesystem::path newgame_program() {
    if (const char* chosen = std::getenv("NEWGAME_PROGRAM"); chosen != nullptr && *chosen) {
        return chosen;
    }
    // Copied out of the build tree with its interpreter beside it, where it finds it.
    copied_program(NEWGAME_COMMAND_PATH);
    return copied_program(NEWGAME_PROGRAM_PATH);
}

std::vector<std::string> program_launcher() {
    if (const char* launcher = std::getenv("NEWGAME_LAUNCHER"); launcher != nullptr && *launcher) {
        return {launcher};
    }
    return {};
}

bool runs_under_launcher() {
    return !program_launcher().empty();
}

std::optional<std::filesystem::path> program_from_environment(const char* name) {
    if (const char* path = std::getenv(name); path != nullptr && *path) {
        return std::filesystem::path(path);
    }
    return std::nullopt;
}

std::filesystem::path faketime_library() {
    return FAKETIME_LIBRARY_PATH;
}

std::filesystem::path newgame_command_program() {
    return copied_program(NEWGAME_COMMAND_PATH);
}

ProgramRun run_newgame(const RunOptions& options) {
    StartedRun started = start_newgame(options);
    return finish_run(started);
}

StartedRun start_newgame(const RunOptions& options) {
    std::vector<std::string> words;
    if (options.frozen_time && !options.command_prefix.empty() && !runs_under_launcher()) {
        // A prefix may start newgame as a child of its own (timeout does), whose clock
        // segments no process id known here names: such a run gets a /dev/shm of its own, in
        // a mount namespace of its own, gone with the run.
        words = private_shared_memory();
    }
    words.insert(words.end(), options.command_prefix.begin(), options.command_prefix.end());
    if (options.frozen_time && !options.command_prefix.empty()) {
        // The preload goes to newgame alone: libfaketime in a program that changes user
        // leaves shared state behind that the new user may not open.
        words.insert(words.end(), {"env", std::string("LD_PRELOAD=") + FAKETIME_LIBRARY_PATH,
                                   "FAKETIME=" + *options.frozen_time, "TZ=UTC"});
        if (const std::optional<std::string> shared = shared_clock_entry(); shared) {
            words.push_back(*shared);
        }
    }
    if (options.program) {
        words.push_back(options.program->string());
    } else {
        const std::vector<std::string> launcher = program_launcher();
        words.insert(words.end(), launcher.begin(), launcher.end());
        words.push_back(newgame_program().string());
    }
    words.insert(words.end(), options.arguments.begin(), options.arguments.end());

    // Made here, before the child is forked: the child would make a pair of its own.
    const std::optional<std::string> shared_clock =
        options.frozen_time ? shared_clock_entry() : std::nullopt;
    const Pipe output = make_pipe();
    const Pipe errors = make_pipe();
    const int child = spawn(words, [&] {
        setsid(); // no controlling terminal: the screen of the test's caller stays as it is
        const int null_in = open("/dev/null", O_RDONLY);
        dup2(null_in, STDIN_FILENO);
        if (null_in > STDERR_FILENO) {
            close(null_in); // newgame gets the three standard handles and nothing else
        }
        dup2(output.write_end, STDOUT_FILENO);
        dup2(errors.write_end, STDERR_FILENO);
        if (chdir(options.directory.c_str()) != 0) {
            _exit(126);
        }
        // As the operator's shell has it after its cd: PWD names the folder entered, by the
        // name without links, whatever links the build tree's own path takes (a test that
        // means a link in it names it itself).
        char entered[PATH_MAX];
        if (getcwd(entered, sizeof entered) != nullptr && entered[0] == '/') {
            setenv("PWD", entered, 1);
        } else {
            unsetenv("PWD");
        }
        unsetenv("COMSPEC");
        for (const std::string& name : options.unset_environment) {
            unsetenv(name.c_str());
        }
        if (options.frozen_time && options.command_prefix.empty()) {
            setenv("LD_PRELOAD", FAKETIME_LIBRARY_PATH, 1);
            setenv("FAKETIME", options.frozen_time->c_str(), 1);
            setenv("TZ", "UTC", 1);
            if (shared_clock) {
                putenv(strdup(shared_clock->c_str()));
            }
        }
        for (const std::string& entry : options.environment) {
            putenv(strdup(entry.c_str()));
        }
    });
    close(output.write_end);
    close(errors.write_end);
    return StartedRun{.pid = child, .output_fd = output.read_end, .errors_fd = errors.read_end};
}

ProgramRun finish_run(StartedRun& started) {
    ProgramRun run;
    drain(started.output_fd, started.errors_fd, run.output, run.errors);
    const int status = wait_for(started.pid);
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.end_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    started = StartedRun{};
    return run;
}

std::vector<std::string> private_shared_memory() {
    if (geteuid() != 0) {
        // A user namespace, the only way a normal user gets a mount of its own, shows root's
        // folders as nobody's, and the run would then refuse its interpreter below them. A
        // normal user's runs share the clock state of shared_clock_entry() instead.
        return {};
    }
    // In a chroot whose / is no mount point, as a pbuilder build's is, no mount namespace can
    // make its mounts private (EINVAL), and a tmpfs mounted on /dev/shm could reach the
    // machine's own mounts. There the runs use the machine's /dev/shm, and what libfaketime
    // leaves there is swept up after each run.
    static const bool own_mounts =
        run_command({"sh", "-c", "unshare --mount --propagation private true 2>/dev/null"}) == 0;
    if (!own_mounts) {
        sweep_after_every_run = true;
        return {};
    }
    return {"unshare",
            "--mount",
            "--propagation",
            "private",
            "sh",
            "-c",
            "mount -t tmpfs -o size=1M,mode=1777 tmpfs /dev/shm && exec \"$@\"",
            "sh"};
}

int run_command(const std::vector<std::string>& argv_words) {
    const int child = spawn(argv_words, [] {
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, STDIN_FILENO);
        dup2(null_fd, STDOUT_FILENO);
    });
    const int status = wait_for(child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool is_root() {
    return geteuid() == 0;
}

bool has_strace() {
    return run_command({"strace", "-V"}) == 0;
}

const std::string& why_not_as_nobody() {
    static const std::string why = [] {
        if (geteuid() != 0) {
            return std::string("needs root to run newgame as another user with setpriv");
        }
        std::vector<std::string> check = AS_NOBODY;
        const std::string temporary = std::filesystem::temp_directory_path().string();
        check.insert(check.end(),
                     {"sh", "-c", "test -x \"$1\" && test -x \"$2\" && cd \"$3\"", "sh",
                      newgame_program().string(), newgame_command_program().string(), temporary});
        if (run_command(check) != 0) {
            return "user " + std::to_string(NOBODY) + " cannot reach " +
                   newgame_program().parent_path().string() + " or " + temporary +
                   ": a folder on the way is closed to other users";
        }
        return std::string();
    }();
    return why;
}

std::string command_output(const std::vector<std::string>& argv_words) {
    const Pipe output = make_pipe();
    const int child = spawn(argv_words, [&] {
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, STDIN_FILENO);
        dup2(output.write_end, STDOUT_FILENO);
    });
    close(output.write_end);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(output.read_end, buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(output.read_end);
    wait_for(child);
    return text;
}

} // namespace newgame::testing

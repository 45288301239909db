/* The floor of a newgame run: what any program doing the job must do on this machine, and
 * no more. It clears the display, starts the same interpreter with the same command (break
 * checking off for itself, as the operator had it for the interpreter) and waits for it,
 * reads the clock at every reseed of the generator, and does the same file work with the
 * same discipline: each text file emptied at opening and written once, the location file
 * record by record with every write reaching the file, opened four times (furnishing, two
 * placing passes, the map).
 *
 * With the checks (the default) it also does what a game directory that players can write
 * to asks of every run: no game file can become a standard handle, the interpreter's
 * absolute name is checked folder by folder from the root before anything waits, the
 * operator's runs take turns (a lock file in /run, reached without following a link and
 * every folder on the way looked at), signals that would end the run wait until its files
 * are whole, the four names are looked at and must be four different files, and each
 * opening looks at its name first, never follows a link or waits on a FIFO, checks that it
 * opened the file it looked at, and then that no other program holds a lock on it (a record
 * lock asked for with F_OFD_GETLK, a flock lock tried and given up at once; a lease refuses
 * the non-blocking opening itself). --no-checks leaves all of that out.
 *
 *   floor_run [--no-checks] INTERPRETER          (run in the game's directory)
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

enum { ROOMS = 144, RECORD = 33, PAIRED_COPIES = 100, QUADRUPLE_COPIES = 24 };

static const char *const GAME_FILES[] = {"BULLETIN.WAL", "PLAYER.IDX", "LOCATION.DAT",
                                         "ASCI-MAP"};

static int checks = 1;
static unsigned long state = 12345;

/* One reseed from the clock, as the generator does before each room and each copy. */
static void reseed(void) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    state ^= (unsigned long)now.tv_nsec;
}

static int random_room(void) {
    state = state * 1103515245UL + 12345UL;
    return (int)((state >> 16) % ROOMS);
}

static void clear_display(void) {
    static const char clear[] = "\x1b[H\x1b[2J";
    const int terminal = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal >= 0) {
        (void)!write(terminal, clear, sizeof clear - 1);
        close(terminal);
    } else if (isatty(STDOUT_FILENO)) {
        (void)!write(STDOUT_FILENO, clear, sizeof clear - 1);
    }
}

/* 1: a regular file stands under the name, 0: nothing does, -1: anything else. */
static int look_at(const char *name, struct stat *status) {
    if (fstatat(AT_FDCWD, name, status, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? 0 : -1;
    }
    return S_ISREG(status->st_mode) ? 1 : -1;
}

/* Another program's record lock (asked for, none taken) or flock lock (the whole file tried,
 * and given up at once) on the file just opened. */
static int locked_by_another(int fd) {
    struct flock whole = {.l_type = F_WRLCK, .l_whence = SEEK_SET};
    if (fcntl(fd, F_OFD_GETLK, &whole) != 0 || whole.l_type != F_UNLCK) {
        return 1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return 1;
    }
    return flock(fd, LOCK_UN) != 0;
}

/* Opens a game file, created when missing; without the checks a text file is emptied by the
 * opening itself. */
static int open_game_file(const char *name, int flags, int text) {
    if (!checks) {
        return open(name, flags | O_CREAT | (text ? O_TRUNC : 0) | O_CLOEXEC, 0666);
    }
    struct stat looked, opened;
    const int found = look_at(name, &looked);
    if (found == 0) {
        return open(name, flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    }
    if (found < 0) {
        return -1;
    }
    const int fd = open(name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || fstat(fd, &opened) != 0 || opened.st_dev != looked.st_dev ||
        opened.st_ino != looked.st_ino || locked_by_another(fd) ||
        (text && ftruncate(fd, 0) != 0)) {
        return -1;
    }
    return fd;
}

static int write_text(const char *name, const char *text, size_t size) {
    const int fd = open_game_file(name, O_WRONLY, 1);
    if (fd < 0 || write(fd, text, size) != (ssize_t)size) {
        return -1;
    }
    return close(fd);
}

static int open_location(void) {
    return open_game_file("LOCATION.DAT", O_RDWR, 0);
}

/* One placing pass: every copy read from a room drawn at random and written back. */
static int place(int copies) {
    char record[RECORD];
    const int fd = open_location();
    if (fd < 0) {
        return -1;
    }
    for (int i = 0; i < copies; ++i) {
        reseed();
        const off_t at = (off_t)random_room() * RECORD;
        if (pread(fd, record, RECORD, at) != RECORD) {
            return -1;
        }
        memcpy(record + 5, "01", 2);
        if (pwrite(fd, record, RECORD, at) != RECORD) {
            return -1;
        }
    }
    return close(fd);
}

/* The runs' lock: "/" and "/run" looked at on the way, then the lock file, made if missing,
 * looked at and locked, waiting for the turn as newgame does while another root run of the
 * machine holds it (so that a series on a shared machine times a wait, never a refusal). */
static int take_runs_lock(void) {
    struct stat status;
    const int root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0 || fstat(root, &status) != 0) {
        return -1;
    }
    const int run = openat(root, "run", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(root);
    if (run < 0 || fstat(run, &status) != 0) {
        return -1;
    }
    const int lock = openat(run, "newgame.lock",
                            O_RDONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC,
                            0600);
    close(run);
    if (lock < 0 || fstat(lock, &status) != 0) {
        return -1;
    }
    return flock(lock, LOCK_EX);
}

/* Every folder of the absolute name entered from the root without following a link and
 * looked at, and the program itself looked at: what no player may be able to change. */
static int interpreter_checked(const char *interpreter) {
    char name[4096];
    if (interpreter[0] != '/' || strlen(interpreter) >= sizeof name) {
        return -1;
    }
    strcpy(name, interpreter);
    int folder = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat seen;
    if (folder < 0 || fstat(folder, &seen) != 0) {
        return -1;
    }
    char *component = name + 1;
    for (char *slash; (slash = strchr(component, '/')) != NULL; component = slash + 1) {
        *slash = '\0';
        const int inner = openat(folder, component, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(folder);
        if (inner < 0 || fstat(inner, &seen) != 0 || (seen.st_mode & S_IWOTH) != 0) {
            return -1;
        }
        folder = inner;
    }
    const int looked = fstatat(folder, component, &seen, AT_SYMLINK_NOFOLLOW);
    close(folder);
    return looked == 0 && S_ISREG(seen.st_mode) ? 0 : -1;
}

/* The checks at start-up: standard handles, the interpreter, the runs' lock, signals held
 * off. */
static int start_checks(const char *interpreter, sigset_t *operator_mask) {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) < 0) {
            return -1;
        }
    }
    if (interpreter_checked(interpreter) != 0 || take_runs_lock() != 0) {
        return -1;
    }
    sigset_t held;
    sigfillset(&held);
    sigdelset(&held, SIGCHLD);
    return sigprocmask(SIG_BLOCK, &held, operator_mask);
}

/* Names that lead to no file yet are passed over: their openings make them. */
static int four_different_files(void) {
    struct stat seen[4];
    int found[4];
    for (int i = 0; i < 4; ++i) {
        found[i] = look_at(GAME_FILES[i], &seen[i]);
        if (found[i] < 0) {
            return -1;
        }
        for (int j = 0; j < i; ++j) {
            if (found[i] && found[j] && seen[i].st_dev == seen[j].st_dev &&
                seen[i].st_ino == seen[j].st_ino) {
                return -1;
            }
        }
    }
    return 0;
}

int main(int argc, char **argv) {
    if (argc == 3 && strcmp(argv[1], "--no-checks") == 0) {
        checks = 0;
    } else if (argc != 2) {
        fputs("usage: floor_run [--no-checks] INTERPRETER\n", stderr);
        return 2;
    }
    const char *interpreter = argv[argc - 1];
    sigset_t operator_mask;
    sigemptyset(&operator_mask);
    if (checks && start_checks(interpreter, &operator_mask) != 0) {
        return 1;
    }
    /* Break checking off while the run works: the interpreter gets the operator's keys. */
    struct sigaction ignoring = {.sa_handler = SIG_IGN};
    sigaction(SIGINT, &ignoring, NULL);
    sigaction(SIGQUIT, &ignoring, NULL);

    clear_display();
    char *arguments[] = {(char *)interpreter, "/C", "DEL WISP*.DAT", NULL};
    posix_spawnattr_t attributes;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &operator_mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    int status = 0;
    if (posix_spawn(&child, interpreter, NULL, &attributes, arguments, environ) != 0 ||
        waitpid(child, &status, 0) < 0) {
        return 1;
    }
    if (checks && four_different_files() != 0) {
        return 1;
    }

    char line[64];
    const time_t now = time(NULL);
    struct tm local;
    localtime_r(&now, &local);
    const int wall = snprintf(line, sizeof line, "New Game Started On %02d-%02d-%04d\r\n",
                              local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    if (write_text("BULLETIN.WAL", line, (size_t)wall) != 0 ||
        write_text("PLAYER.IDX", "THE SATELLITES ARE OUT TONIGHT\r\n", 32) != 0) {
        return 1;
    }

    char record[RECORD];
    int fd = open_location();
    if (fd < 0) {
        return 1;
    }
    for (int room = 0; room < ROOMS; ++room) {
        reseed();
        memcpy(record, "7R100000000000000000000000000000000", RECORD);
        if (pwrite(fd, record, RECORD, (off_t)room * RECORD) != RECORD) {
            return 1;
        }
    }
    if (close(fd) != 0 || place(PAIRED_COPIES) != 0 || place(QUADRUPLE_COPIES) != 0) {
        return 1;
    }

    static char map[ROOMS * 80];
    size_t used = 0;
    fd = open_location();
    if (fd < 0) {
        return 1;
    }
    for (int room = 0; room < ROOMS; ++room) {
        if (pread(fd, record, RECORD, (off_t)room * RECORD) != RECORD) {
            return 1;
        }
        used += (size_t)snprintf(map + used, sizeof map - used,
                                 "ROOM %d TABLE - R LOCKED,  TRAPPED, %.2s ENCLOSED %.2s %.2s "
                                 "%.2s %.2s \r\n",
                                 room + 1, record + 3, record + 5, record + 7, record + 9,
                                 record + 11);
    }
    if (close(fd) != 0 || write_text("ASCI-MAP", map, used) != 0) {
        return 1;
    }
    if (checks) {
        sigprocmask(SIG_SETMASK, &operator_mask, NULL);
    }
    return 0;
}

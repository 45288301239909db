/* The floor of a newgame run: what any program doing the job must do on this machine, and
 * no more. It starts the same interpreter with the same command and waits for it, reads
 * the clock for the date, and does the same file work with the same discipline: each text
 * file emptied at opening and written once, the location file record by record with every
 * write reaching the file, opened four times (furnishing, two placing passes, the map).
 *
 *   floor_run INTERPRETER          (run in the game's directory)
 */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

enum { ROOMS = 144, RECORD = 33, PAIRED_COPIES = 100, QUADRUPLE_COPIES = 24 };

static unsigned long state = 12345;

static int random_room(void) {
    state = state * 1103515245UL + 12345UL;
    return (int)((state >> 16) % ROOMS);
}

static int write_text(const char *name, const char *text, size_t size) {
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || write(fd, text, size) != (ssize_t)size) {
        return -1;
    }
    return close(fd);
}

static int open_location(void) {
    return open("LOCATION.DAT", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

/* One placing pass: every copy read from a room drawn at random and written back. */
static int place(int copies) {
    char record[RECORD];
    const int fd = open_location();
    if (fd < 0) {
        return -1;
    }
    for (int i = 0; i < copies; ++i) {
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

int main(int argc, char **argv) {
    if (argc != 2) {
        fputs("usage: floor_run INTERPRETER\n", stderr);
        return 2;
    }
    char *arguments[] = {argv[1], "/C", "DEL WISP*.DAT", NULL};
    pid_t child = 0;
    int status = 0;
    if (posix_spawn(&child, argv[1], NULL, NULL, arguments, environ) != 0 ||
        waitpid(child, &status, 0) < 0) {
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
    return 0;
}

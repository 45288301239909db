/* Holds many locks, as a player who wants root's runs slow would: COUNT POSIX record locks on
 * every other byte of files of its own, a thousand a file, then a flock lock on another file
 * of its own. Says "held" on standard output once they are all held, and holds them until
 * standard input ends.
 *
 * With --toggle it takes and gives them up on command, so that runs beside the locks and runs
 * without them can alternate in one series: each "t" read from standard input takes them all
 * and answers "held", each "d" gives them all up and answers "dropped"; the end of standard
 * input ends it.
 *
 *   lock_flood COUNT DIRECTORY [--toggle]
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

/* A thousand locks a file: the system keeps a file's locks in a list that each new lock
 * walks, so that one file of all of them would take hours to fill. */
enum { LOCKS_PER_FILE = 1000, MOST_FILES = 10000 };

static int files[MOST_FILES + 1];
static int file_count = 0;

static int take(long count) {
    int flood = -1;
    for (long i = 0; i < count; ++i) {
        if (i % LOCKS_PER_FILE == 0) {
            char name[32];
            snprintf(name, sizeof name, "flood%ld", i / LOCKS_PER_FILE);
            flood = open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (flood < 0 || file_count == MOST_FILES) {
                perror(name);
                return 1;
            }
            files[file_count++] = flood;
        }
        struct flock range = {
            .l_type = F_WRLCK, .l_whence = SEEK_SET, .l_start = 2 * (i % LOCKS_PER_FILE), .l_len = 1};
        if (fcntl(flood, F_SETLK, &range) != 0) {
            perror("fcntl");
            return 1;
        }
    }
    const int own = open("own", O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (own < 0) {
        perror("own");
        return 1;
    }
    files[file_count++] = own;
    if (flock(own, LOCK_SH | LOCK_NB) != 0) {
        perror("flock");
    }
    return 0;
}

/* Closing a file gives up every lock this process holds on it. */
static void drop(void) {
    while (file_count > 0) {
        close(files[--file_count]);
    }
}

static void say(const char *what) {
    puts(what);
    fflush(stdout);
}

int main(int argc, char **argv) {
    const int toggle = argc == 4 && strcmp(argv[3], "--toggle") == 0;
    if (argc != 3 && !toggle) {
        fprintf(stderr, "usage: lock_flood COUNT DIRECTORY [--toggle]\n");
        return 2;
    }
    const long count = strtol(argv[1], NULL, 10);
    if (count < 0 || count / LOCKS_PER_FILE >= MOST_FILES || chdir(argv[2]) != 0) {
        perror(argv[2]);
        return 1;
    }
    signal(SIGIO, SIG_IGN);
    if (!toggle) {
        if (take(count) != 0) {
            return 1;
        }
        say("held");
    }
    char command;
    while (read(STDIN_FILENO, &command, 1) > 0) {
        if (toggle && command == 't') {
            drop();
            if (take(count) != 0) {
                return 1;
            }
            say("held");
        } else if (toggle && command == 'd') {
            drop();
            say("dropped");
        }
    }
    return 0;
}

/* Holds many record locks, as a player who wants root's runs slow would: COUNT POSIX locks on
 * every other byte of files of its own (each one a line of /proc/locks), then a flock lock on
 * another file of its own. Says "held" on standard output once they are all held, and holds
 * them until standard input ends.
 *
 *   lock_flood COUNT DIRECTORY
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: lock_flood COUNT DIRECTORY\n");
        return 2;
    }
    const long count = strtol(argv[1], NULL, 10);
    if (chdir(argv[2]) != 0) {
        perror(argv[2]);
        return 1;
    }
    /* A thousand locks a file: the system keeps a file's locks in a list that each new lock
     * walks, so that one file of all of them would take hours to fill. */
    enum { LOCKS_PER_FILE = 1000 };
    int flood = -1;
    for (long i = 0; i < count; ++i) {
        if (i % LOCKS_PER_FILE == 0) {
            char name[32];
            snprintf(name, sizeof name, "flood%ld", i / LOCKS_PER_FILE);
            flood = open(name, O_RDWR | O_CREAT, 0600);
            if (flood < 0) {
                perror(name);
                return 1;
            }
        }
        struct flock range = {
            .l_type = F_WRLCK, .l_whence = SEEK_SET, .l_start = 2 * (i % LOCKS_PER_FILE), .l_len = 1};
        if (fcntl(flood, F_SETLK, &range) != 0) {
            perror("fcntl");
            return 1;
        }
    }
    const int own = open("own", O_RDONLY | O_CREAT, 0600);
    if (own < 0) {
        perror("own");
        return 1;
    }
    signal(SIGIO, SIG_IGN);
    if (flock(own, LOCK_SH | LOCK_NB) != 0) {
        perror("flock");
    }
    puts("held");
    fflush(stdout);
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}

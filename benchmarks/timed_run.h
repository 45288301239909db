/* What the C timers share: a run's environment, one run started and timed, and the figures
 * of a series of times. Each timer is one C file built alone (cc -O2 timer.c); this header
 * sits beside them. */
#ifndef NEWGAME_BENCHMARKS_TIMED_RUN_H
#define NEWGAME_BENCHMARKS_TIMED_RUN_H

#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

/* The environment of a run in `directory`: the timer's own, with PWD naming the directory as
 * a shell's cd leaves it (the run checks that PWD leads to its working folder). */
static inline char **environment_for(const char *directory) {
    size_t count = 0;
    while (environ[count] != NULL) {
        ++count;
    }
    char **environment = calloc(count + 2, sizeof *environment);
    size_t used = 0;
    for (size_t i = 0; i < count; ++i) {
        if (strncmp(environ[i], "PWD=", 4) != 0) {
            environment[used++] = environ[i];
        }
    }
    if (directory[0] == '/') {
        const size_t length = strlen(directory) + 5;
        environment[used] = malloc(length);
        snprintf(environment[used++], length, "PWD=%s", directory);
    }
    return environment;
}

static inline double microseconds_between(const struct timespec *start,
                                          const struct timespec *end) {
    return (double)(end->tv_sec - start->tv_sec) * 1e6 +
           (double)(end->tv_nsec - start->tv_nsec) / 1e3;
}

/* One run of argv in `directory`, standard handles on /dev/null, by posix_spawn: its wall
 * time in microseconds, its wait status in *status. A run that cannot be started ends the
 * timer. */
static inline double spawn_timed(const char *directory, char **argv, char **environment,
                                 int *status) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, directory);
    for (int fd = 0; fd <= 2; ++fd) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    }
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &actions, NULL, argv, environment) != 0 ||
        waitpid(child, status, 0) < 0) {
        perror(argv[0]);
        exit(1);
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    posix_spawn_file_actions_destroy(&actions);
    return microseconds_between(&start, &end);
}

static inline int by_value(const void *a, const void *b) {
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

/* The value below which the share `part` of the sorted times lies, between neighbours. */
static inline double quantile(const double *sorted, int runs, double part) {
    const double at = part * (runs - 1);
    const int below = (int)at;
    const double above = at - below;
    return below + 1 < runs ? sorted[below] * (1 - above) + sorted[below + 1] * above
                            : sorted[below];
}

static inline void pause_for(long milliseconds) {
    struct timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

#endif

/* Times two programs against each other, interleaved: one run of the first, one of the
 * second, and so on, so that drift of a shared machine meets both alike. Each program runs
 * in its own directory with standard input, output and error on /dev/null. Prints the
 * median wall time per run of each, in microseconds, on one line.
 *
 *   run_timer RUNS DIRECTORY_A PROGRAM_A [ARG...] -- DIRECTORY_B PROGRAM_B [ARG...]
 */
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

struct program {
    const char *directory;
    char **argv;
    double *times;
};

static double run_once(const struct program *program) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, program->directory);
    for (int fd = 0; fd <= 2; ++fd) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    }
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t child = 0;
    int status = 0;
    if (posix_spawn(&child, program->argv[0], &actions, NULL, program->argv, environ) != 0 ||
        waitpid(child, &status, 0) < 0) {
        perror(program->argv[0]);
        exit(1);
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    posix_spawn_file_actions_destroy(&actions);
    return (double)(end.tv_sec - start.tv_sec) * 1e6 + (double)(end.tv_nsec - start.tv_nsec) / 1e3;
}

static int by_value(const void *a, const void *b) {
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

static double median(double *times, int runs) {
    qsort(times, (size_t)runs, sizeof *times, by_value);
    return runs % 2 ? times[runs / 2] : (times[runs / 2 - 1] + times[runs / 2]) / 2;
}

int main(int argc, char **argv) {
    int split = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--") == 0) {
            split = i;
        }
    }
    const int runs = argc > 1 ? atoi(argv[1]) : 0;
    if (runs <= 0 || split < 4 || split + 2 >= argc) {
        fputs("usage: run_timer RUNS DIR_A PROGRAM_A [ARG...] -- DIR_B PROGRAM_B [ARG...]\n",
              stderr);
        return 2;
    }
    argv[split] = NULL;
    struct program a = {argv[2], argv + 3, calloc((size_t)runs, sizeof(double))};
    struct program b = {argv[split + 1], argv + split + 2, calloc((size_t)runs, sizeof(double))};
    run_once(&a); /* warm the caches of both before anything counts */
    run_once(&b);
    for (int i = 0; i < runs; ++i) {
        a.times[i] = run_once(&a);
        b.times[i] = run_once(&b);
    }
    printf("%.0f %.0f\n", median(a.times, runs), median(b.times, runs));
    return 0;
}

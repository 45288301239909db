/* Times programs against each other, interleaved: one run of each in turn, and so on, so
 * that drift of a shared machine meets all alike. Each program runs in its own directory
 * with standard input, output and error on /dev/null. Prints the median wall time per run
 * of each, in microseconds, on one line.
 *
 *   run_timer RUNS DIRECTORY_A PROGRAM_A [ARG...] -- DIRECTORY_B PROGRAM_B [ARG...] [-- ...]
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

enum { MOST_PROGRAMS = 8 };

int main(int argc, char **argv) {
    const int runs = argc > 1 ? atoi(argv[1]) : 0;
    struct program programs[MOST_PROGRAMS];
    int count = 0;
    /* Each program: its directory, then its name and arguments up to the next "--". */
    for (int i = 2; i < argc && count < MOST_PROGRAMS; ++count) {
        int end = i;
        while (end < argc && strcmp(argv[end], "--") != 0) {
            ++end;
        }
        if (end - i < 2) {
            count = 0;
            break;
        }
        argv[end < argc ? end : argc] = NULL;
        programs[count] =
            (struct program){argv[i], argv + i + 1, calloc((size_t)runs, sizeof(double))};
        i = end + 1;
    }
    if (runs <= 0 || count < 2) {
        fputs("usage: run_timer RUNS DIR_A PROGRAM_A [ARG...] -- DIR_B PROGRAM_B [ARG...] "
              "[-- ...]\n",
              stderr);
        return 2;
    }
    for (int p = 0; p < count; ++p) {
        run_once(&programs[p]); /* warm the caches of all before anything counts */
    }
    for (int i = 0; i < runs; ++i) {
        for (int p = 0; p < count; ++p) {
            programs[p].times[i] = run_once(&programs[p]);
        }
    }
    for (int p = 0; p < count; ++p) {
        printf(p == 0 ? "%.0f" : " %.0f", median(programs[p].times, runs));
    }
    putchar('\n');
    return 0;
}

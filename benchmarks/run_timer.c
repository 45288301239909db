/* Times programs against each other, interleaved: one run of each in turn, and so on, so
 * that drift of a shared machine meets all alike. Each program runs in its own directory,
 * with PWD naming it as a shell's cd leaves it, and with standard input, output and error on
 * /dev/null. Prints the median wall time per run of each, in microseconds, on one line.
 *
 * --quiet MS waits that long before every run, as a run that cron, a timer or a person
 * starts meets a machine that did nothing for it a moment before (caches and the
 * processor's clock cooled down), instead of one run right after another. --spread prints,
 * for each program, its median, first and third quartile. --ratios then prints, for each
 * program after the first, a line with the median, first and third quartile of its time
 * over the first program's in the same round. --mount-namespace: the program runs in that
 * mount namespace (/proc/PID/ns/mnt); every program is then started by fork, setns and
 * exec, alike. --whole: every run must end with status 0, or the timer stops and says which
 * (a refused run is no run to time).
 *
 *   run_timer [--quiet MS] [--spread] [--ratios] [--whole] RUNS [--mount-namespace=FILE]
 *             DIRECTORY_A PROGRAM_A [ARG...] -- [--mount-namespace=FILE] DIRECTORY_B
 *             PROGRAM_B [ARG...] [-- ...]
 */
#include "timed_run.h"

#include <sched.h>

struct program {
    const char *directory;
    const char *mount_namespace; /* NULL: the timer's own */
    char **argv;
    char **environment; /* the timer's, PWD naming the directory */
    double *times;
};

static int by_fork = 0; /* some program needs a namespace of its own: all start alike */
static int whole = 0;   /* every run must end with status 0 */

static void check_status(const struct program *program, int status) {
    if (whole && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
        fprintf(stderr, "%s in %s did not end with status 0 (wait status %d)\n",
                program->argv[0], program->directory, status);
        exit(1);
    }
}

static double run_by_fork(const struct program *program) {
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child == 0) {
        if (program->mount_namespace != NULL) {
            const int ns = open(program->mount_namespace, O_RDONLY | O_CLOEXEC);
            if (ns < 0 || setns(ns, CLONE_NEWNS) != 0) {
                _exit(126);
            }
        }
        for (int fd = 0; fd <= 2; ++fd) {
            const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            dup2(null, fd);
            if (null > 2) {
                close(null);
            }
        }
        if (chdir(program->directory) != 0) {
            _exit(126);
        }
        execve(program->argv[0], program->argv, program->environment);
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) < 0 || !WIFEXITED(status) ||
        WEXITSTATUS(status) >= 126) {
        fprintf(stderr, "%s could not be started\n", program->argv[0]);
        exit(1);
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    check_status(program, status);
    return microseconds_between(&start, &end);
}

static double run_once(const struct program *program) {
    if (by_fork) {
        return run_by_fork(program);
    }
    int status = 0;
    const double took =
        spawn_timed(program->directory, program->argv, program->environment, &status);
    check_status(program, status);
    return took;
}

static double median(double *times, int runs) {
    qsort(times, (size_t)runs, sizeof *times, by_value);
    return runs % 2 ? times[runs / 2] : (times[runs / 2 - 1] + times[runs / 2]) / 2;
}

enum { MOST_PROGRAMS = 8 };

static double quartile(double *values, int count, int which) {
    qsort(values, (size_t)count, sizeof *values, by_value);
    return values[(count - 1) * which / 4];
}

int main(int argc, char **argv) {
    long quiet = 0;
    int spread = 0;
    int ratios = 0;
    int first = 1;
    for (; first < argc; ++first) {
        if (strcmp(argv[first], "--quiet") == 0 && first + 1 < argc) {
            quiet = atol(argv[++first]);
        } else if (strcmp(argv[first], "--spread") == 0) {
            spread = 1;
        } else if (strcmp(argv[first], "--ratios") == 0) {
            ratios = 1;
        } else if (strcmp(argv[first], "--whole") == 0) {
            whole = 1;
        } else {
            break;
        }
    }
    const int runs = first < argc ? atoi(argv[first]) : 0;
    struct program programs[MOST_PROGRAMS];
    int count = 0;
    /* Each program: its directory, then its name and arguments up to the next "--". */
    const char *const NAMESPACE = "--mount-namespace=";
    for (int i = first + 1; i < argc && count < MOST_PROGRAMS; ++count) {
        const char *mount_namespace = NULL;
        if (strncmp(argv[i], NAMESPACE, strlen(NAMESPACE)) == 0) {
            mount_namespace = argv[i++] + strlen(NAMESPACE);
            by_fork = 1;
        }
        int end = i;
        while (end < argc && strcmp(argv[end], "--") != 0) {
            ++end;
        }
        if (end - i < 2) {
            count = 0;
            break;
        }
        argv[end < argc ? end : argc] = NULL;
        programs[count] = (struct program){argv[i], mount_namespace, argv + i + 1,
                                           environment_for(argv[i]),
                                           calloc((size_t)runs, sizeof(double))};
        i = end + 1;
    }
    if (runs <= 0 || count < 2) {
        fputs("usage: run_timer [--quiet MS] [--spread] [--ratios] [--whole] RUNS "
              "[--mount-namespace=FILE] DIR_A PROGRAM_A [ARG...] -- [--mount-namespace=FILE] "
              "DIR_B PROGRAM_B [ARG...] [-- ...]\n",
              stderr);
        return 2;
    }
    for (int p = 0; p < count; ++p) {
        run_once(&programs[p]); /* warm the caches of all before anything counts */
    }
    for (int i = 0; i < runs; ++i) {
        for (int p = 0; p < count; ++p) {
            if (quiet > 0) {
                pause_for(quiet);
            }
            programs[p].times[i] = run_once(&programs[p]);
        }
    }
    double *ratio = calloc((size_t)runs, sizeof *ratio);
    double(*ratio_spread)[3] = calloc((size_t)count, sizeof *ratio_spread);
    for (int p = 1; ratios && p < count; ++p) {
        for (int i = 0; i < runs; ++i) {
            ratio[i] = programs[p].times[i] / programs[0].times[i];
        }
        ratio_spread[p][0] = quartile(ratio, runs, 2);
        ratio_spread[p][1] = quartile(ratio, runs, 1);
        ratio_spread[p][2] = quartile(ratio, runs, 3);
    }
    for (int p = 0; p < count; ++p) {
        const double middle = median(programs[p].times, runs);
        printf(p == 0 ? "%.0f" : " %.0f", middle);
        if (spread) {
            printf(" %.0f %.0f", quantile(programs[p].times, runs, 0.25),
                   quantile(programs[p].times, runs, 0.75));
        }
    }
    putchar('\n');
    for (int p = 1; ratios && p < count; ++p) {
        printf("%.3f %.3f %.3f\n", ratio_spread[p][0], ratio_spread[p][1], ratio_spread[p][2]);
    }
    return 0;
}

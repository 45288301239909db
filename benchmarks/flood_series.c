/* Times a program beside another user's flood of locks and without it, in one interleaved
 * series: the flood (lock_flood --toggle, started here as FLOOD_COMMAND) is taken and given up
 * between runs, so that runs with it and runs without it meet the same drift of a shared
 * machine. The order alternates (without, with; with, without; ...), so that the flood is
 * taken or given up once per run. Before every run the machine is left alone for --quiet MS,
 * as a run that cron or a timer starts meets it. The runs without the flood take place in
 * DIRECTORY_A, those with it in DIRECTORY_B, standard handles on /dev/null, PWD naming the
 * directory as a shell's cd leaves it; every run must end with status 0. Prints the median,
 * first and third quartile of the runs without the flood, then of those with it, in
 * microseconds, on one line.
 *
 *   flood_series [--quiet MS] RUNS DIRECTORY_A DIRECTORY_B PROGRAM [ARG...]
 *                -- FLOOD_COMMAND [ARG...]
 */
#include "timed_run.h"

/* One run, timed; a run that does not end with status 0 ends the series, since a refused run
 * is no run to time. */
static double run_once(const char *directory, char **argv, char **environment) {
    int status = 0;
    const double took = spawn_timed(directory, argv, environment, &status);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "%s in %s did not end with status 0 (wait status %d)\n", argv[0],
                directory, status);
        exit(1);
    }
    return took;
}

static FILE *to_flood;
static FILE *from_flood;

/* Has the flood taken ('t') or given up ('d'), and waits for its answer. */
static void command_flood(char command, const char *answer) {
    char line[64];
    if (fputc(command, to_flood) == EOF || fflush(to_flood) != 0 ||
        fgets(line, sizeof line, from_flood) == NULL || strncmp(line, answer, strlen(answer)) != 0) {
        fprintf(stderr, "the flood did not answer \"%s\"\n", answer);
        exit(1);
    }
}

int main(int argc, char **argv) {
    long quiet = 0;
    int first = 1;
    if (first + 1 < argc && strcmp(argv[first], "--quiet") == 0) {
        quiet = atol(argv[first + 1]);
        first += 2;
    }
    int split = first;
    while (split < argc && strcmp(argv[split], "--") != 0) {
        ++split;
    }
    if (split - first < 4 || split + 1 >= argc) {
        fputs("usage: flood_series [--quiet MS] RUNS DIR_A DIR_B PROGRAM [ARG...] "
              "-- FLOOD_COMMAND [ARG...]\n",
              stderr);
        return 2;
    }
    const int runs = atoi(argv[first]);
    const char *without_dir = argv[first + 1];
    const char *with_dir = argv[first + 2];
    char **program = argv + first + 3;
    argv[split] = NULL;
    char **flood = argv + split + 1;
    if (runs <= 0) {
        return 2;
    }
    char **without_environment = environment_for(without_dir);
    char **with_environment = environment_for(with_dir);

    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) {
        perror("pipe");
        return 1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, down[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, up[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, down[1]);
    posix_spawn_file_actions_addclose(&actions, up[0]);
    pid_t holder = 0;
    if (posix_spawnp(&holder, flood[0], &actions, NULL, flood, environ) != 0) {
        perror(flood[0]);
        return 1;
    }
    close(down[0]);
    close(up[1]);
    to_flood = fdopen(down[1], "w");
    from_flood = fdopen(up[0], "r");

    double *without = calloc((size_t)runs, sizeof(double));
    double *with = calloc((size_t)runs, sizeof(double));
    int held = 0;
    command_flood('d', "dropped");
    /* Warm the caches before anything counts. */
    run_once(without_dir, program, without_environment);
    for (int i = 0; i < runs; ++i) {
        for (int turn = 0; turn < 2; ++turn) {
            const int flooded = (i + turn) % 2;
            if (flooded != held) {
                command_flood(flooded ? 't' : 'd', flooded ? "held" : "dropped");
                held = flooded;
            }
            if (quiet > 0) {
                pause_for(quiet);
            }
            (flooded ? with : without)[i] =
                flooded ? run_once(with_dir, program, with_environment)
                        : run_once(without_dir, program, without_environment);
        }
    }
    fclose(to_flood);
    waitpid(holder, NULL, 0);

    qsort(without, (size_t)runs, sizeof *without, by_value);
    qsort(with, (size_t)runs, sizeof *with, by_value);
    printf("%.0f %.0f %.0f %.0f %.0f %.0f\n", quantile(without, runs, 0.5),
           quantile(without, runs, 0.25), quantile(without, runs, 0.75), quantile(with, runs, 0.5),
           quantile(with, runs, 0.25), quantile(with, runs, 0.75));
    return 0;
}

#!/bin/sh
# The nightly resets as shipped (docs/examples): the ExecStart of newgame@.service run as
# systemd runs it (its working directory from the instance, a bare environment, standard
# input from /dev/null, output to the journal, the user it names), and the command of the
# cron.d line as cron runs it. Each makes a whole game, and a failing run ends with its
# failure code, which cron then mails with the run's report and nothing else.
#
#   nightly_reset_test.sh newgame examples-folder scratch-folder
# NEWGAME_PROGRAM, when set, names the program instead (the installed one).
set -eu
program=$(realpath "${NEWGAME_PROGRAM:-$1}")
examples=$2
temporary=$3
skip=77

# Root's runs take their turns in /run: the test gets a /run of its own.
if [ "$(id -u)" -eq 0 ] && [ -z "${NIGHTLY_RESET_OWN_RUN:-}" ]; then
    export NIGHTLY_RESET_OWN_RUN=1
    unshare --mount --propagation private true 2>/dev/null || {
        echo "skipped: cannot make a mount namespace for a /run of the test's own"
        exit "$skip"
    }
    exec unshare --mount --propagation private sh -c \
        'mount -t tmpfs -o size=1M,mode=0755 tmpfs /run && exec sh "$0" "$@"' "$0" "$@"
fi

scratch=$(mktemp -d "$temporary/nightly-reset-XXXXXX")
programs=
trap 'rm -rf "$scratch" ${programs:+"$programs"}' EXIT
chmod 0755 "$scratch"
# The build's newgame, with its interpreter beside it, run from a 0700 folder of the builder's
# under /tmp: the build tree may lie below a folder that others may write (sbuild's /build),
# where newgame rightly refuses its interpreter.
if [ -z "${NEWGAME_PROGRAM:-}" ]; then
    programs=$(mktemp -d /tmp/newgame-nightly-XXXXXX)
    cp "$program" "$(dirname "$program")/newgame-command" "$programs/"
    chmod 0755 "$programs/newgame" "$programs/newgame-command"
    program=$programs/newgame
fi
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# A game directory with an old game in it; with "failing", one whose ASCI-MAP is a folder,
# which stops the run with Path/File access error (75).
new_game_directory() {
    rm -rf "$scratch/srv"
    mkdir -p "$scratch/srv/games/hunt"
    printf 'old wisp' >"$scratch/srv/games/hunt/WISP1.DAT"
    if [ "$1" = failing ]; then
        mkdir "$scratch/srv/games/hunt/ASCI-MAP"
    fi
}

expect_whole_game() {
    game=$scratch/srv/games/hunt
    [ "$(cd "$game" && echo *)" = "ASCI-MAP BULLETIN.WAL LOCATION.DAT PLAYER.IDX" ] ||
        fail "$1: the game holds $(cd "$game" && echo *)"
    [ "$(stat -c %s "$game/LOCATION.DAT" "$game/BULLETIN.WAL" | tr '\n' ' ')" = "4752 32 " ] ||
        fail "$1: sizes of LOCATION.DAT and BULLETIN.WAL"
    [ "$(grep -c "$(printf '\r')\$" "$game/ASCI-MAP")" -eq 144 ] || fail "$1: the map's 144 lines"
}

value_of() {
    sed -n "s/^$1=//p" "$examples/newgame@.service"
}

# --- systemd: newgame@srv-games-hunt.service
[ "$(value_of Type)" = oneshot ] || fail "the service is no oneshot"
[ "$(value_of StandardInput)" = null ] || fail "the service reads from no /dev/null"
[ "$(value_of ExecStart)" = /usr/bin/newgame ] || fail "ExecStart is $(value_of ExecStart)"
[ -z "$(value_of User)" ] || fail "the shipped service names a user: $(value_of User)"
instance=srv-games-hunt
if command -v systemd-escape >/dev/null; then
    [ "$(systemd-escape --path /srv/games/hunt)" = "$instance" ] || fail "the instance's escape"
fi
# %f is the instance unescaped as a path, under the scratch folder here.
directory=$(value_of WorkingDirectory | sed "s|%f|$scratch/${instance%%-*}/games/hunt|")
# systemd's environment for a system service, and for the user it runs as (root when User=
# is unset; a normal user running the test stands for User= naming that user).
as_systemd() {
    if [ "$(id -u)" -eq 0 ]; then
        set -- env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            LANG=C.UTF-8 INVOCATION_ID=0123456789abcdef0123456789abcdef "$@"
    else
        mkdir -p "$scratch/home" && chmod 0700 "$scratch/home"
        set -- env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
            INVOCATION_ID=0123456789abcdef0123456789abcdef HOME="$scratch/home" \
            USER="$(id -un)" LOGNAME="$(id -un)" SHELL=/bin/sh "$@"
    fi
    (cd "$directory" && "$@" </dev/null >"$scratch/journal" 2>&1)
}
for case in good failing; do
    new_game_directory "$case"
    status=0
    as_systemd "$program" || status=$?
    if [ "$case" = good ]; then
        [ "$status" -eq 0 ] || fail "service: a good run ended with $status: $(cat "$scratch/journal")"
        expect_whole_game service
        [ ! -e "$directory/WISP1.DAT" ] || fail "service: the old WISP file is still there"
    else
        [ "$status" -eq 75 ] || fail "service: a failing run ended with $status, not 75"
        grep -q '^Path/File access error in module ' "$scratch/journal" ||
            fail "service: no report in the journal: $(cat "$scratch/journal")"
    fi
done
timer=$examples/newgame@.timer
grep -qx 'Persistent=true' "$timer" || fail "the timer does not catch up a missed night"
grep -qx 'WantedBy=timers.target' "$timer" || fail "the timer cannot be enabled"

# --- cron: the line of newgame.cron, with its game directory under the scratch folder and
# newgame found on cron's PATH as this build's program.
line=$(grep -v '^#' "$examples/newgame.cron" | grep -v '^[A-Z]*=' | grep .)
cron_path=$(sed -n 's/^PATH=//p' "$examples/newgame.cron")
[ "$(printf '%s\n' "$line" | cut -d' ' -f6)" = root ] || fail "the cron line runs as $(printf '%s\n' "$line" | cut -d' ' -f6)"
command=$(printf '%s\n' "$line" | cut -d' ' -f7-)
# cron ends the command at an unescaped % and takes \% for %.
case $(printf '%s\n' "$command" | sed 's/\\%//g') in *%*) fail "the cron line holds an unescaped %" ;; esac
command=$(printf '%s\n' "$command" | sed "s/\\\\%/%/g; s|/srv/games/hunt|$scratch/srv/games/hunt|g")
mkdir -p "$scratch/bin"
ln -sf "$program" "$scratch/bin/newgame"
for case in good failing missing; do
    new_game_directory "$case"
    [ "$case" = missing ] && rm -rf "$scratch/srv"
    status=0
    mail=$(cd / && env -i SHELL=/bin/sh PATH="$scratch/bin:$cron_path" HOME="$scratch" \
        LOGNAME=root /bin/sh -c "$command" </dev/null 2>&1) || status=$?
    if [ "$case" = good ]; then
        [ "$status" -eq 0 ] || fail "cron: a good run ended with $status"
        [ -z "$mail" ] || fail "cron: a good run would mail: $mail"
        expect_whole_game cron
    elif [ "$case" = missing ]; then
        # A status that newgame never gives, and words that say it was not run.
        [ "$status" -eq 200 ] || fail "cron: a missing directory ended with $status, not 200"
        [ "$mail" = "newgame was not run: cannot enter $scratch/srv/games/hunt" ] ||
            fail "cron: the mail for a missing directory: $mail"
    else
        [ "$status" -eq 75 ] || fail "cron: a failing run ended with $status, not 75"
        printf '%s\n' "$mail" | grep -q '^Path/File access error in module ' ||
            fail "cron: the mail lacks the report: $mail"
        printf '%s\n' "$mail" | grep -q 'failed with status 75$' || fail "cron: the mail lacks the status: $mail"
    fi
done

[ "$failures" -eq 0 ] && echo "the nightly resets make a whole game and report a failure's code"
exit "$((failures > 0))"

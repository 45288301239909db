#!/usr/bin/env bash
# Runs the dev suite as a busy server's builder meets it: inside a private mount namespace
# padded with MOUNTS small tmpfs mounts, while another user (nobody) holds COUNT record locks
# and a flock lock for the whole run (benchmarks/lock_flood.c). The suite runs twice: as
# root, on this tree's build/dev, and as a throwaway normal user at umask 0002, on a copy of
# the tree that user owns, with a build of its own, on a tmpfs mounted after the padding (its
# line past the table's first page) under $TMPDIR (default /tmp). Each build
# and each suite is bounded by LIMIT seconds; the user, the flood, the namespace (its mounts
# go with its last process) and the copy are gone when the script ends.
#
#   scripts/padded-suite.sh [--root-only | --user-only] [mounts] [count] [limit]
#   (default: both, 1000 200000 1500)
#
# Needs root (it mounts, makes a user and has nobody hold the locks). Exits 0 only when every
# suite it ran passed; prints each suite's summary and the tests that skipped.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
which=both
case ${1:-} in
    --root-only) which=root; shift ;;
    --user-only) which=user; shift ;;
esac
mounts=${1:-1000}
count=${2:-200000}
limit=${3:-1500}
[ "$(id -u)" = 0 ] || { echo "run it as root: it mounts, makes a user and floods as nobody" >&2; exit 2; }
for tool in cc cmake ctest setpriv unshare runuser useradd userdel timeout; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 2; }
done

scratch=$(mktemp -d)
chmod 0755 "$scratch"
user=
flood=
holder=
suite=
cleanup() {
    local status=$?
    trap - EXIT
    if [ -n "$suite" ]; then
        kill "$suite" 2>/dev/null || true # timeout, which ends the suite's whole group
        wait "$suite" 2>/dev/null || true
    fi
    if [ -n "$holder" ]; then
        exec {holder}>&- # the end of its standard input gives the locks up
    fi
    if [ -n "$flood" ]; then
        kill "$flood" 2>/dev/null || true
        wait "$flood" 2>/dev/null || true
    fi
    if [ -n "$user" ]; then
        # Only the throwaway user's own processes, which this script started.
        local pids
        pids=$(pgrep -u "$user" || true)
        [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
        userdel "$user" 2>/dev/null || true
    fi
    rm -rf "$scratch"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The flood: nobody's files in a folder of its own, held until the script ends.
mkdir "$scratch/programs" "$scratch/player" "$scratch/padding"
chmod 0755 "$scratch/programs"
chown nobody: "$scratch/player"
cc -O2 -o "$scratch/programs/lock_flood" "$root/benchmarks/lock_flood.c"
mkfifo "$scratch/hold"
setpriv --reuid=nobody --regid=nogroup --clear-groups \
    "$scratch/programs/lock_flood" "$count" "$scratch/player" <"$scratch/hold" >"$scratch/held" &
flood=$!
exec {holder}>"$scratch/hold"
for _ in $(seq 1200); do
    grep -qx held "$scratch/held" 2>/dev/null && break
    kill -0 "$flood" 2>/dev/null || { echo "the flood did not start" >&2; exit 1; }
    sleep 0.5
done
grep -qx held "$scratch/held" || { echo "the flood did not take its locks in 10 minutes" >&2; exit 1; }
echo "flood: nobody holds $count record locks and a flock lock (process $flood);" \
    "the machine's lock table: $(wc -l </proc/locks) lines"

# The prefix that runs a command in a private mount namespace of its own padded with $mounts
# tmpfs mounts, on a tmpfs of its own under the scratch folder; the mounts go with the
# namespace. Each step execs the next, so that the process started is the suite's timeout.
padded=(unshare --mount --propagation private bash -c '
        set -e
        mount -t tmpfs -o size=1M,nr_inodes=20000,mode=0755 padding "$1"
        for i in $(seq "$2"); do
            mkdir "$1/a-mount-of-the-machine-with-a-name-as-long-as-they-come-$i"
            mount -t tmpfs -o size=4k,mode=0755 padding \
                "$1/a-mount-of-the-machine-with-a-name-as-long-as-they-come-$i"
        done
        echo "namespace: $(wc -l </proc/self/mountinfo) mounts"
        shift 2
        exec "$@"' padded "$scratch/padding" "$mounts")

# Runs a suite in the background, so that a signal to the script ends it too.
run_suite() {
    local status=0
    "$@" &
    suite=$!
    wait "$suite" || status=$?
    suite=
    return "$status"
}

# Prints the suite's summary from its log, and each skipped test with its reason from its
# JUnit file; its status is the suite's.
summary() {
    local log=$1 junit=$2 status=$3
    grep -E '^namespace:|^the copy|^[0-9]+% tests passed|tests failed out of|Total Test time' "$log" || true
    echo "skipped:"
    [ ! -f "$junit" ] || awk '
        /<testcase name="/ {
            name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
            skipped = /status="notrun"/
        }
        skipped && /: Skipped$/ { getline; print "  " name ": " $0; skipped = 0 }' "$junit"
    sed -n '/^The following tests FAILED:/,$p' "$log"
    echo "(at $SECONDS s of the script)"
    kill -0 "$flood" 2>/dev/null || { echo "the flood ended before the suite did" >&2; return 1; }
    return "$status"
}

mkdir -p "$root/build"
failed=0
if [ "$which" != user ]; then
    echo "=== root: build/dev of $root"
    (cd "$root" && timeout --kill-after=30 "$limit" bash -c \
        'cmake --preset dev >/dev/null && cmake --build --preset dev >/dev/null')
    status=0
    run_suite "${padded[@]}" timeout --kill-after=30 "$limit" bash -c \
        'cd "$1" && ctest --preset dev --output-junit "$2"' sh "$root" "$scratch/root.xml" \
        >"$scratch/root.log" 2>&1 || status=$?
    summary "$scratch/root.log" "$scratch/root.xml" "$status" || { failed=1; cp "$scratch/root.log" "$root/build/padded-root.log"; }
fi
if [ "$which" != root ]; then
    user=newgame-padded-$$
    useradd --system --user-group --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
    echo "=== $user (a normal user, umask 0002): a copy of the tree, on a file system mounted after the padding"
    mkdir "$scratch/source" "$scratch/tree" "$scratch/reports"
    tar -C "$root" --exclude=./build --exclude=./.git -c . | tar -C "$scratch/source" -x
    chown -R "$user:" "$scratch/source" "$scratch/reports"
    # Inside the namespace, as root: a tmpfs mounted after the padding, as a server's /srv
    # is, so that the look for the tree's mount reads the whole table; then the user's
    # build and suite on it.
    cat >"$scratch/user-phase" <<'PHASE'
set -e
tree=$1 source=$2 user=$3 limit=$4 junit=$5
mount -t tmpfs -o size=2G,mode=0755 server "$tree"
echo "the copy's file system: line $(grep -n -F " $tree " /proc/self/mountinfo | cut -d: -f1) of the table"
cp -a "$source/." "$tree"
exec runuser -u "$user" -- env HOME=/nonexistent bash -c 'umask 0002 && cd "$1" && exec timeout --kill-after=30 "$2" bash -c "cmake --preset dev >/dev/null && cmake --build --preset dev >/dev/null && exec ctest --preset dev --output-junit \"\$0\"" "$3"' sh "$tree" "$limit" "$junit"
PHASE
    status=0
    run_suite "${padded[@]}" bash "$scratch/user-phase" "$scratch/tree" "$scratch/source" "$user" \
        "$limit" "$scratch/reports/user.xml" >"$scratch/user.log" 2>&1 || status=$?
    summary "$scratch/user.log" "$scratch/reports/user.xml" "$status" || { failed=1; cp "$scratch/user.log" "$root/build/padded-user.log"; }
fi
exit "$failed"

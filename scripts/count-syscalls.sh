#!/usr/bin/env bash
# Counts the system calls of one newgame run in a fresh directory: the strace -f -c
# summary of the whole run (children included), then the file work broken down by call
# and by file, beside the record reads and writes the run must do.
#
#   scripts/count-syscalls.sh [build-directory]     (default: build/release)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
program=$build/bin/newgame
[ -x "$program" ] || { echo "no $program: build it first (cmake --preset release && cmake --build --preset release)" >&2; exit 2; }
command -v strace >/dev/null || { echo "strace is needed" >&2; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/game"
cd "$scratch/game"

echo "== all system calls of one run (strace -f -c)"
strace -f -c -o "$scratch/summary" "$program" >/dev/null
cat "$scratch/summary"

echo
echo "== file work by call and file (strace -f -y)"
rm -f ./*
strace -f -y -qq \
    -e trace=openat,open,creat,read,pread64,write,pwrite64,lseek,close,newfstatat,statx,fstat,fcntl,ftruncate,flock,fchmod,readlinkat \
    -o "$scratch/trace" "$program" >/dev/null
# Only the run's own files, the game directory and the runs' lock (the lock file and the
# folders on the way to it); the loader's and libraries' work is in the summary above. A call names its file by a path in quotes (openat, a look by
# name, relative to the current directory) or by a descriptor that -y shows with its path.
awk -v game="$scratch/game" '
    {
        sub(/^[0-9]+ +/, "")                      # pid from -f
        call = $0; sub(/\(.*/, "", call)
        file = ""
        if (match($0, /^[a-z0-9_]+\(AT_FDCWD[^,]*, "[^"]+"/)) {
            file = substr($0, RSTART, RLENGTH); sub(/^[^"]*"/, "", file); sub(/"$/, "", file)
        } else if (match($0, /^[a-z0-9_]+\(-?[0-9]+<[^>]*>/)) {
            file = substr($0, RSTART, RLENGTH); sub(/^[^<]*</, "", file); sub(/>$/, "", file)
        } else if (match($0, /^[a-z0-9_]+\("[^"]+"/)) {
            file = substr($0, RSTART, RLENGTH); sub(/^[^"]*"/, "", file); sub(/"$/, "", file)
        }
        if (file == "." || file == game) { file = "(directory)" }
        if (file == "/" || file == "run" || file == "/run") { file = "(lock-way)" }
        sub(/.*\//, "", file)
        if (file !~ /^(BULLETIN\.WAL|PLAYER\.IDX|LOCATION\.DAT|ASCI-MAP|WISP.*|newgame\.lock|\(directory\)|\(lock-way\))$/) { next }
        count[file " " call]++
        calls[call]++
        total++
    }
    END {
        for (key in count) { printf "%-14s %-11s %6d\n", substr(key, 1, index(key, " ") - 1), substr(key, index(key, " ") + 1), count[key] | "sort" }
        close("sort")
        printf "\n"
        for (call in calls) { printf "%-11s %6d\n", call, calls[call] | "sort" }
        close("sort")
        printf "file calls in all: %d\n", total
    }' "$scratch/trace"

echo
echo "== what the run must do"
echo "records written: 144 (furnishing) + 124 (one per item copy placed) = 268"
echo "records read:    one per room drawn while placing (at least 124) + 144 (map) "
echo "text files:      3 (one open, one truncation, one write, one close each)"
echo "location file:   4 openings (plus a create and close when it was missing)"
echo "checks:          a look at each name before it is opened, the four names looked at"
echo "                 once before the first is written, the identity of each file opened,"
echo "                 other programs' locks on each file opened (an F_OFD_GETLK, and a"
echo "                 flock of the whole file tried and given up: three calls), the"
echo "                 interpreter's folders entered and looked at one by one"
echo "                 from the root (openat, fstat, close each), and the runs' lock (/ and"
echo "                 /run looked at, the lock file opened, looked at and locked)"

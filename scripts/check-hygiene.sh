#!/usr/bin/env bash
# The format, include and lint checks, as CI runs them; prints nothing but findings, and fails on
# any. clang-tidy reads the compile commands of the dev build, which is configured first
# when it is not. The tools: scripts/install-dependencies clang-format-14 clang-tidy-16
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in clang-format-14 clang-tidy-16 run-clang-tidy-16; do
    command -v "$tool" >/dev/null || {
        echo "$tool is missing: scripts/install-dependencies clang-format-14 clang-tidy-16" >&2
        exit 2
    }
done

status=0
mapfile -t sources < <(git ls-files 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' \
    'benchmarks/*.cpp' 'benchmarks/*.hpp')
clang-format-14 --dry-run --Werror "${sources[@]}" || status=1
# The subsystems include each other's headers one way only.
scripts/check-include-directions.sh || status=1

# clang-tidy 16: the first release whose front end knows std::source_location. Over the
# units of the Linux build, whose compile commands it reads, all at once; the Windows units
# are compiled with warnings as errors by the Windows build instead.
if [ ! -f build/dev/compile_commands.json ]; then
    cmake --preset dev >/dev/null
fi
findings=$(mktemp)
trap 'rm -f "$findings"' EXIT
# run-clang-tidy names each unit as it starts it, and clang-tidy counts the warnings that
# its filters hid: neither is a finding.
run-clang-tidy-16 -quiet -p build/dev -clang-tidy-binary "$(command -v clang-tidy-16)" \
    -j "$(nproc)" "^$PWD/src/" >"$findings" 2>&1 || status=1
grep -v -E '^([^ ]*clang-tidy-16 -p=|[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$)' \
    "$findings" || true
# The DOS units with the DOS build's commands, where that build is configured.
if [ -f build/dos/compile_commands.json ]; then
    run-clang-tidy-16 -quiet -p build/dos -clang-tidy-binary "$(command -v clang-tidy-16)" \
        -j "$(nproc)" "^$PWD/src/.*_dos\.cpp$" >"$findings" 2>&1 || status=1
    grep -v -E '^([^ ]*clang-tidy-16 -p=|[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$)' \
        "$findings" || true
fi
# The user texts fit a 79-column screen: the manual as man shows it on Linux and as the
# Windows and DOS .zips render it, and the README the package installs. groff-base renders.
for system in linux windows dos; do
    groff -t -man -r"$system"=1 -Tascii -P-c -P-b -P-o -P-u docs/newgame.1.in 2>/dev/null |
        awk -v text="the manual for $system" \
            'length($0) > 79 { print text ": " length($0) " columns: " $0; bad = 1 }
             END { exit bad }' || status=1
done
awk 'length($0) > 79 { print FILENAME ":" FNR ": " length($0) " columns"; bad = 1 }
     END { exit bad }' docs/README || status=1
exit "$status"

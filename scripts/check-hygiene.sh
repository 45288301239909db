#!/usr/bin/env bash
# The format and lint checks, as CI runs them. clang-tidy reads the compile commands of the
# dev build, so that preset must be configured first (cmake --preset dev).
set -euo pipefail
cd "$(dirname "$0")/.."

echo "+ clang-format check"
mapfile -t sources < <(git ls-files 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' \
    'benchmarks/*.cpp' 'benchmarks/*.hpp')
clang-format-14 --dry-run --Werror "${sources[@]}"

# clang-tidy 16: the first release whose front end knows std::source_location.
echo "+ clang-tidy over src/"
# Over the units of the Linux build, whose compile commands it reads; the Windows units
# are compiled (with warnings as errors) by the Windows build.
mapfile -t units < <(git ls-files 'src/*.cpp' ':!:src/*_windows.cpp')
clang-tidy-16 -p build/dev --quiet "${units[@]}"

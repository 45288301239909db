#!/usr/bin/env bash
# Fails when a file of src/ includes a header that its subsystem may not use. The
# subsystems use each other one way only, and the libraries that CMake builds of them
# cannot hold that by themselves: every header is named from src/, so any file could name
# any header, and a static library links whatever the program holds. Prints nothing but
# findings, one a line, as file:line: what is wrong.
#
#   newgame           may include newgame, world, reports, platform
#   reports           may include reports, world, platform
#   world             may include world, platform
#   platform          may include platform: the portable rules and the contract
#   platform/<system> may include platform and its own platform/<system> (linux, windows,
#                     dos): what one system supplies
#   command           may include command alone: the interpreter shipped for Linux is a
#                     program of its own, built without the C++ runtime
#
# So only a system's own files name its headers. A header named by a macro is for
# platform/ alone, where the build picks the system's own.
set -euo pipefail
cd "$(dirname "$0")/.."

# The subsystems that a file's subsystem may include, by the path of the file in src/.
allowed_for() {
    case $1 in
    command/*) echo "command" ;;
    platform/linux/* | platform/windows/* | platform/dos/*)
        local rest=${1#platform/}
        echo "platform/${rest%%/*} platform"
        ;;
    platform/*) echo "platform" ;;
    world/*) echo "world platform" ;;
    reports/*) echo "reports world platform" ;;
    newgame/*) echo "newgame world reports platform" ;;
    *) echo "" ;;
    esac
}

# The subsystem an included path belongs to, or nothing when it names none.
subsystem_of() {
    case $1 in
    platform/linux/* | platform/windows/* | platform/dos/*)
        local rest=${1#platform/}
        echo "platform/${rest%%/*}"
        ;;
    command/* | platform/* | world/* | reports/* | newgame/*) echo "${1%%/*}" ;;
    *) echo "" ;;
    esac
}

status=0
finding() {
    echo "$1"
    status=1
}

while IFS= read -r -d '' file; do
    path=${file#src/}
    allowed=$(allowed_for "$path")
    if [ -z "$allowed" ]; then
        finding "$file: belongs to no subsystem (newgame, world, reports, platform, command)"
        continue
    fi
    while IFS=: read -r line text; do
        if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<.*\> ]]; then
            continue
        fi
        if [[ ! $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]*)\" ]]; then
            if [[ $path != platform/* ]]; then
                finding "$file:$line: includes a header named by a macro, which only platform/ may"
            fi
            continue
        fi
        header=${BASH_REMATCH[1]}
        if [[ $header == *..* ]]; then
            finding "$file:$line: includes \"$header\": name headers from src/, without .."
            continue
        fi
        # A header named without a folder is the including file's neighbour.
        if [[ $header != */* ]]; then
            header=$(dirname "$path")/$header
        fi
        target=$(subsystem_of "$header")
        if [ -z "$target" ]; then
            finding "$file:$line: includes \"$header\", which is in no subsystem"
        elif [[ " $allowed " != *" $target "* ]]; then
            finding "$file:$line: ${allowed%% *} may not include \"$header\" (it may use: $allowed)"
        fi
    done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find src -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.hpp.in' \) -print0 | sort -z)
exit "$status"

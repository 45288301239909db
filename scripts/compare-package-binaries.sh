#!/usr/bin/env bash
# Shows that a .deb holds the programs of the release build: each packaged program equals
# the release preset's once both are stripped of what the packaging adds or takes away
# (symbols, the build ID, the links to the detached debug information, the notes).
#
#   scripts/compare-package-binaries.sh newgame_VERSION_ARCH.deb [release-build-directory]
set -euo pipefail

deb=$(realpath "$1")
build=$(realpath "${2:-$(dirname "$0")/../build/release}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch/package"

normalised() {
    objcopy --strip-all --remove-section=.note.gnu.build-id --remove-section=.gnu_debuglink \
        --remove-section=.gnu_debugaltlink --remove-section=.comment --remove-section=.note \
        "$1" "$2"
}
status=0
for pair in bin/newgame:usr/bin/newgame bin/newgame-command:usr/libexec/newgame/newgame-command; do
    built=$build/${pair%%:*}
    packaged=$scratch/package/${pair#*:}
    normalised "$built" "$scratch/built"
    normalised "$packaged" "$scratch/packaged"
    if cmp -s "$scratch/built" "$scratch/packaged"; then
        echo "same program: $built and /${pair#*:} of $(basename "$deb")"
    else
        echo "different programs: $built and /${pair#*:} of $(basename "$deb")" >&2
        status=1
    fi
done
exit "$status"

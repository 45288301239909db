#!/usr/bin/env bash
# Runs one DOS program in DOSBox, headless, and hands back what it wrote and its errorlevel,
# so that ctest can use it as the launcher of the DOS suite.
#
#   run-in-dosbox.sh [--drive DIR] [--tool FILE]... [--before COMMAND]... [--through COMMAND]
#                    PROGRAM [ARGUMENT...]
#
# C: is DIR (by default a fresh scratch folder) and is the current drive and directory when
# the program starts. D: is the runner's own folder: PROGRAM and each tool FILE are copied
# there (8.3 names), beside the batch file that runs the test. The COMMANDs (DOS commands,
# e.g. "VER SET 2 0" or "D:\FROZEN 2024-02-29 12:00:00.05") run first, in order. The
# program is started by the --through COMMAND if one is given (e.g. "LOADFIX -600", which
# leaves the program less memory). The program's standard output goes to a file, which is
# written to this script's standard output afterwards; a ladder of IF ERRORLEVEL lines
# writes the errorlevel to a file, and this script ends with it. DOSBox is bounded by
# NEWGAME_DOSBOX_TIMEOUT seconds (600: far above a loaded start, only to catch a hang).
set -euo pipefail

drive=""
tools=()
before=()
through=""
while [ $# -gt 0 ]; do
    case "$1" in
    --drive) drive=$2; shift 2 ;;
    --tool) tools+=("$2"); shift 2 ;;
    --before) before+=("$2"); shift 2 ;;
    --through) through="$2 "; shift 2 ;;
    --) shift; break ;;
    -*) echo "run-in-dosbox: unknown option $1" >&2; exit 2 ;;
    *) break ;;
    esac
done
if [ $# -lt 1 ]; then
    echo "usage: run-in-dosbox.sh [--drive DIR] [--tool FILE]... [--before COMMAND]..." \
        "[--through COMMAND] PROGRAM [ARGUMENT...]" >&2
    exit 2
fi
program=$1
shift

# DOS sees only 8.3 names; a longer one would be shortened to a name the batch file lacks.
dos_name() {
    local name
    name=$(basename "$1" | tr '[:lower:]' '[:upper:]')
    if ! [[ $name =~ ^[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$ ]]; then
        echo "run-in-dosbox: $1 has no DOS (8.3) name" >&2
        exit 2
    fi
    echo "$name"
}
program_name=$(dos_name "$program")
# DOS would answer anything else with a message on its screen and leave the errorlevel as it
# was, which would read as the program's.
if ! [[ $program_name =~ \.(COM|EXE)$ ]]; then
    echo "run-in-dosbox: $program is no .COM or .EXE program" >&2
    exit 2
fi
for tool in "${tools[@]}"; do
    dos_name "$tool" >/dev/null
done
if [ -n "$drive" ]; then
    drive=$(realpath "$drive")
fi

own=$(mktemp -d)
trap 'rm -rf "$own"' EXIT
if [ -z "$drive" ]; then
    drive="$own/c"
    mkdir "$drive"
fi
mkdir "$own/d" "$own/home"
cp "$program" "$own/d/$program_name"
for tool in "${tools[@]}"; do
    cp "$tool" "$own/d/$(dos_name "$tool")"
done

# The batch file, in DOS's own line ends.
{
    echo "@ECHO OFF"
    for command in "${before[@]}"; do
        echo "$command"
    done
    echo "$through""D:\\$program_name $* >D:\\OUT.TXT"
    for ((level = 255; level >= 0; level--)); do
        echo "IF ERRORLEVEL $level GOTO S$level"
    done
    for ((level = 255; level >= 0; level--)); do
        echo ":S$level"
        echo "ECHO $level >D:\\STATUS.TXT"
        echo "GOTO END"
    done
    echo ":END"
    echo "EXIT"
} | sed 's/$/\r/' >"$own/d/RUN.BAT"

cat >"$own/dosbox.conf" <<CONF
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=normal
cputype=auto
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
mididevice=none
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled
[dos]
xms=true
ems=true
umb=true
keyboardlayout=none
[autoexec]
mount c "$drive"
mount d "$own/d"
c:
d:\\run.bat
CONF

# DOSBox keeps its own settings in the home folder: a private one leaves the user's alone.
status=0
HOME="$own/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout --kill-after=5 "${NEWGAME_DOSBOX_TIMEOUT:-600}" \
    dosbox -conf "$own/dosbox.conf" -noconsole -exit >"$own/dosbox.log" 2>&1 </dev/null || status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "run-in-dosbox: DOSBox did not end within ${NEWGAME_DOSBOX_TIMEOUT:-600} s" >&2
    cat "$own/dosbox.log" >&2
    exit 124
fi
if [ ! -f "$own/d/STATUS.TXT" ]; then
    echo "run-in-dosbox: DOSBox (status $status) ended before the program's errorlevel" \
        "was written" >&2
    cat "$own/dosbox.log" >&2
    exit 125
fi
if [ -f "$own/d/OUT.TXT" ]; then
    cat "$own/d/OUT.TXT"
fi
exit "$(tr -dc '0-9' <"$own/d/STATUS.TXT")"

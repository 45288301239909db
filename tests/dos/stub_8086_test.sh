#!/usr/bin/env bash
# The start-up stub up to its processor check (from _start to dos_start_386) must run on an
# 8086, so that an older PC learns why the program cannot run there. DOSBox always emulates
# a 386, so the linked program's bytes are checked instead: no instruction there may begin
# with an opcode that an 8086 lacks (0F: the 286/386 two-byte opcodes, among them the near
# conditional jumps; 60-6F: the 186's and 386's, the operand- and address-size prefixes;
# C0, C1, C8, C9: the 186's shifts by a count, ENTER and LEAVE).
#   stub_8086_test.sh PROGRAM.elf
set -euo pipefail
program=$1

address_of() {
    nm "$program" | awk -v name="$1" '$3 == name { print "0x" $1 }'
}
start=$(address_of _start)
end=$(address_of dos_start_386)
if [ -z "$start" ] || [ -z "$end" ]; then
    echo "FAIL: _start or dos_start_386 missing from $program" >&2
    exit 1
fi

listing=$(objdump -d -m i8086 --start-address="$start" --stop-address="$end" "$program" |
    grep -E '^ +[0-9a-f]+:')
count=$(grep -c . <<<"$listing")
if [ "$count" -lt 20 ]; then
    echo "FAIL: only $count instructions before the processor check" >&2
    exit 1
fi
# The first byte of each instruction, in the second field of objdump's listing.
not_8086=$(awk -F'\t' '{ split($2, bytes, " "); if (bytes[1] ~ /^(0f|6[0-9a-f]|c[0189])$/) print }' \
    <<<"$listing")
if [ -n "$not_8086" ]; then
    echo "FAIL: instructions an 8086 lacks before the processor check:" >&2
    echo "$not_8086" >&2
    exit 1
fi

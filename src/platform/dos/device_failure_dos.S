# The run's int 24h handler. DOS calls it for a failing device with the error code in the low
# byte of DI; it may call DOS for nothing here. DS is DOS's own: the record is reached
# through CS, the program's one segment. It never asks the user: AL is the answer set at
# install (3 fail, or 0 ignore on DOS before 3.1, which has no fail).
    .code16
    .section .text.device_failure, "ax", @progbits
    .globl dos_device_failure_handler
dos_device_failure_handler:
    movw %di, %cs:dos_device_failure_kind
    movb $1, %cs:dos_device_failure_seen
    movb %cs:dos_device_failure_answer, %al
    iret

    .section .data.device_failure, "aw", @progbits
    .globl dos_device_failure_kind, dos_device_failure_seen, dos_device_failure_answer
dos_device_failure_kind:
    .word 0
dos_device_failure_seen:
    .byte 0
dos_device_failure_answer:
    .byte 3

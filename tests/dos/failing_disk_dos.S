# A disk that fails every write, for STARTUP.COM: hooked into int 21h, it hands every other
# call on to DOS and answers a write (AH=40h) as DOS does for a failing device. It raises
# int 24h with the kind in DI, for drive C:, with fail, retry and ignore allowed; on "fail"
# the write returns error 83 (fail through int 24h), on "ignore" it returns as if all was
# written, as DOS does.
    .code16
    .section .text.failing_disk, "ax", @progbits
    .globl failing_disk_int21
failing_disk_int21:
    cmpb $0x40, %ah
    je .Lwrite
    ljmp *%cs:failing_disk_next
.Lwrite:
    pushw %di
    movw %cs:failing_disk_kind, %di
    movw $0x3902, %ax
    int $0x24
    popw %di
    cmpb $3, %al
    je .Lfailed
    movw %cx, %ax
    clc
    sti
    lret $2
.Lfailed:
    movw $83, %ax
    stc
    sti
    lret $2

    .section .data.failing_disk, "aw", @progbits
    .globl failing_disk_next, failing_disk_kind
    .balign 2
failing_disk_next:
    .word 0, 0
failing_disk_kind:
    .word 0

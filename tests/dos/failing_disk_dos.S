# A disk that fails every write, for STARTUP.COM: hooked into int 21h, it hands every other
# call on to DOS and answers a write (AH=40h) as DOS does for a failing device. It raises
# int 24h for drive C: with the kind in DI, the allowed answers of failing_disk_allowed in
# AH, and the write's registers on the stack as DOS leaves them; on "fail" the write is
# refused with 83 (fail through int 24h), on "ignore" it returns as if all was written, as
# DOS does.
# A handler that returns straight to the write never comes back here.
    .code16
    .section .text.failing_disk, "ax", @progbits
    .globl failing_disk_int21
failing_disk_int21:
    cmpb $0x40, %ah
    je .Lwrite
    ljmp *%cs:failing_disk_next
.Lwrite:
    pushw %es
    pushw %ds
    pushw %bp
    pushw %di
    pushw %si
    pushw %dx
    pushw %cx
    pushw %bx
    pushw %ax
    movw %cs:failing_disk_kind, %di
    movb %cs:failing_disk_allowed, %ah
    movb $2, %al
    int $0x24
    movb %al, %cs:failing_disk_answer
    popw %ax
    popw %bx
    popw %cx
    popw %dx
    popw %si
    popw %di
    popw %bp
    popw %ds
    popw %es
    cmpb $0, %cs:failing_disk_answer
    jne .Lfailed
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
    .globl failing_disk_next, failing_disk_kind, failing_disk_allowed
    .balign 2
failing_disk_next:
    .word 0, 0
failing_disk_kind:
    .word 0
failing_disk_allowed:       # write (bit 0), fail, retry and ignore allowed
    .byte 0x39
failing_disk_answer:
    .byte 0

# The run's int 24h handler. DOS calls it for a failing device with the error code in the low
# byte of DI and the answers it allows in AH (from DOS 3.1: bit 3 fail, bit 4 retry, bit 5
# ignore); it may call DOS for nothing here. DS is DOS's own: the record is reached through
# CS, the program's one segment. It never asks the user:
# - before DOS 3.1 (no allowed-answer bits, no fail): ignore, and the file service goes by
#   the record;
# - from DOS 3.1: fail where allowed, else ignore where allowed;
# - neither allowed: DOS would turn either into abort, which ends the program without its
#   report and with break checking left off, and retry may never end. The handler returns
#   straight to the program instead, as DOS lets a handler do: it takes the failing call's
#   registers off the stack and returns from that call with carry set and AX 83 (failed
#   through int 24h). DOS sets itself right at the next call above 0Ch, which the file
#   service's extended-error call (AH=59h) is.
    .code16
    .section .text.device_failure, "ax", @progbits
    .globl dos_device_failure_handler
dos_device_failure_handler:
    movw %di, %cs:dos_device_failure_kind
    movb $1, %cs:dos_device_failure_seen
    cmpb $0, %cs:dos_device_failure_follows_ah
    je .Lignore
    testb $0x08, %ah
    jnz .Lfail
    testb $0x20, %ah
    jnz .Lignore
    # On the stack: int 24h's return to DOS (IP, CS, flags), then the failing call's AX, BX,
    # CX, DX, SI, DI, BP, DS and ES, then that call's return (IP, CS, flags).
    addw $6, %sp
    popw %ax
    popw %bx
    popw %cx
    popw %dx
    popw %si
    popw %di
    popw %bp
    popw %ds
    popw %es
    pushw %bp
    movw %sp, %bp
    orw $1, 6(%bp)
    popw %bp
    movw $83, %ax
    iret
.Lfail:
    movb $3, %al
    iret
.Lignore:
    movb $0, %al
    iret

    .section .data.device_failure, "aw", @progbits
    .globl dos_device_failure_kind, dos_device_failure_seen, dos_device_failure_follows_ah
dos_device_failure_kind:
    .word 0
dos_device_failure_seen:
    .byte 0
dos_device_failure_follows_ah:
    .byte 1

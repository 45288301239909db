/* A DOS .COM program: one segment, loaded at offset 100h after the program segment
   prefix, the start-up stub first. The stack takes the rest of the segment. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)

/* The least stack the program is started with. The run calls nothing recursively, so no
   chain of calls needs more than all its frames together: about 5 KiB for NEWGAME.COM (the
   compiler's -fstack-usage); its deepest run, measured in DOSBox, takes under 1 KiB. The rest
   covers DOS and the interrupts, which use the stack the program has. The stack itself is
   all the segment leaves (13 KiB for NEWGAME.COM). */
NEWGAME_DOS_STACK_BYTES = 0x2000;

SECTIONS
{
    . = 0x100;
    .text : { KEEP(*(.startup)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) SORT_BY_INIT_PRIORITY(.ctors.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        __bss_end = .;
    }
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

/* Below this the stack would run into the data. */
__stack_floor = __bss_end + NEWGAME_DOS_STACK_BYTES;
ASSERT(__stack_floor <= 0xFFFC,
       "the program, its data and its stack do not fit one 64 KB segment")

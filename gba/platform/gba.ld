/* The emulator image in cartridge ROM. IWRAM holds the program's variables and, copied there at
   start-up, the code and data placed by IWRAM_CODE and IWRAM_DATA (gba/include/placement.h).
   EWRAM holds EWRAM_BSS, cleared at start-up, and behind it two overlays at one address: the
   menu's buffers and the running game's, which never live at the same time (MENU_EWRAM and
   GAME_EWRAM).
   __rom_end, the end of the program's bytes (a multiple of 4), is where the builder appends the
   image's data. */
OUTPUT_FORMAT("elf32-littlearm")
OUTPUT_ARCH(arm)
ENTRY(_start)

MEMORY {
    rom   (rx)  : ORIGIN = 0x08000000, LENGTH = 32M
    ewram (rwx) : ORIGIN = 0x02000000, LENGTH = 256K
    /* Below the stacks: 0x03007700 to 0x03007F00 for the program, up to 0x03007FA0 for the
       interrupts, the rest the BIOS's. */
    iwram (rwx) : ORIGIN = 0x03000000, LENGTH = 0x7700
}

SECTIONS {
    .text : {
        KEEP(*(.crt0))
        ASSERT(. == 0xC0, "the cartridge header is not 192 bytes");
        KEEP(*(.program_info))
        *(.text .text.*)
        *(.glue_7 .glue_7t .v4_bx)
        . = ALIGN(4);
    } > rom

    .rodata : {
        *(.rodata .rodata.*)
        . = ALIGN(4);
    } > rom

    .iwram : {
        __iwram_start = .;
        *(.iwram .iwram.* .data .data.*)
        . = ALIGN(4);
        __iwram_end = .;
    } > iwram AT > rom
    __iwram_load = LOADADDR(.iwram);
    __rom_end = __iwram_load + SIZEOF(.iwram);

    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(4);
        __bss_end = .;
    } > iwram

    .ewram (NOLOAD) : {
        __ewram_bss_start = .;
        *(.ewram.bss .ewram.bss.*)
        . = ALIGN(8);
        __ewram_bss_end = .;
    } > ewram

    .ewram_menu __ewram_bss_end (NOLOAD) : {
        *(.ewram.menu .ewram.menu.*)
        . = ALIGN(4);
    }
    .ewram_game __ewram_bss_end (NOLOAD) : {
        *(.ewram.game .ewram.game.*)
        . = ALIGN(4);
    }
    ASSERT(ADDR(.ewram_menu) + SIZEOF(.ewram_menu) <= 0x02040000, "the menu's EWRAM overlay does not fit")
    ASSERT(ADDR(.ewram_game) + SIZEOF(.ewram_game) <= 0x02040000, "the game's EWRAM overlay does not fit")

    /DISCARD/ : { *(.ARM.exidx* .ARM.extab* .comment .note*) }
}

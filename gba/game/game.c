#include "game.h"

#include "cartridge.h"
#include "placement.h"
#include "platform/system.h"
#include "platform/video.h"
#include "snes/snes.h"
#include "video/video.h"

static SnesMemory g_memory GAME_EWRAM;
static Snes g_snes; /* in IWRAM, where the machine's state is quick to reach */
static Video g_video GAME_EWRAM;
static uint32_t g_frames; /* SNES frames the running game has run */

/* Right behind the cartridge header, at 0x080000C0 (platform/gba.ld): where the running game's
   state lies, for the tests and the benchmark that look from outside; and the kind of save
   memory, in the form flash cartridges and emulators look for. */
typedef struct {
    char magic[4];                   /* "FLDR" */
    const uint8_t* wram;             /* the SNES work RAM, 128 KiB */
    const volatile uint32_t* frames; /* SNES frames run since the game started */
    char saveKind[12];               /* "SRAM_V113" */
    const volatile uint32_t* shown;  /* the SNES frame (counted from 0) on the screen */
} ProgramInfo;

__attribute__((section(".program_info"), used)) static const ProgramInfo kProgramInfo = {
    {'F', 'L', 'D', 'R'}, g_memory.wram, &g_frames, "SRAM_V113", &g_video.shown};

static void show_frame(void) {
    video_vblank(&g_video);
}

/* The GBA's keys as the SNES joypad's buttons: the same names, and with MORE_KEYS_LR_AS_XY the
   shoulder keys as Y and X. */
static uint16_t joypad(uint32_t keys, uint32_t flags) {
    static const struct {
        uint16_t key, button;
    } kSame[] = {{KEY_A, SNES_PAD_A},         {KEY_B, SNES_PAD_B},        {KEY_SELECT, SNES_PAD_SELECT},
                 {KEY_START, SNES_PAD_START}, {KEY_UP, SNES_PAD_UP},      {KEY_DOWN, SNES_PAD_DOWN},
                 {KEY_LEFT, SNES_PAD_LEFT},   {KEY_RIGHT, SNES_PAD_RIGHT}};
    uint16_t buttons = 0;
    for (unsigned i = 0; i < sizeof kSame / sizeof kSame[0]; i++)
        if (keys & kSame[i].key) buttons |= kSame[i].button;
    int lrAsXy = (flags >> MORE_SETTINGS_SHIFT & MORE_KEYS_LR_AS_XY) != 0;
    if (keys & KEY_L) buttons |= lrAsXy ? SNES_PAD_Y : SNES_PAD_L;
    if (keys & KEY_R) buttons |= lrAsXy ? SNES_PAD_X : SNES_PAD_R;
    return buttons;
}

void game_run(const GameHeader* first, uint32_t index) {
    SnesCartridge cart;
    const GameHeader* game = cartridge_of(first, index, &cart);
    g_frames = 0;
    snes_power(&g_snes, &g_memory, &cart);
    VideoMemory memory = {(uint32_t*)VIDEO_BG_TILES, (uint32_t*)VIDEO_OBJ_TILES};
    video_start(&g_video, &g_snes, game, &memory);
    vblank_hook_set(show_frame);

    uint32_t shown = vblank_count;
    for (;;) {
        uint32_t keys = keys_held();
        if ((keys & GAME_EXIT_KEYS) == GAME_EXIT_KEYS) break;
        snes_set_joypad(&g_snes, 0, joypad(keys, game->flags));
        video_begin_frame(&g_video, &g_snes);
        snes_run_frame(&g_snes);
        /* A frame still waiting for its vertical blank is shown before the next is made: none is
           left out. */
        while (g_video.ready >= 0)
            vblank_wait();
        video_end_frame(&g_video, &g_snes);
        g_frames++;
        /* A frame done before the GBA's ends waits for it; one that took longer goes on at once. */
        if (vblank_count == shown) vblank_wait();
        shown = vblank_count;
    }
    vblank_hook_set(0);
    for (unsigned channel = 0; channel < 3; channel++)
        dma_stop(channel);
}

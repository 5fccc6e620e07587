/* The video hardware as the drawing code uses it: the memory it draws into and the registers
   that choose what shows. */
#ifndef FALDRANE_PLATFORM_VIDEO_H
#define FALDRANE_PLATFORM_VIDEO_H

#include <stdint.h>

#define SCREEN_WIDTH 240
#define SCREEN_HEIGHT 160

#define VIDEO_BG_PALETTE ((volatile uint16_t*)0x05000000)
#define VIDEO_OBJ_PALETTE ((volatile uint16_t*)0x05000200)
#define VIDEO_BG_TILES ((volatile uint32_t*)0x06000000)
#define VIDEO_SCREEN_BLOCK(n) ((volatile uint16_t*)(0x06000000 + (n)*0x800))
#define VIDEO_OBJ_TILES ((volatile uint32_t*)0x06010000)
#define VIDEO_OAM ((volatile uint16_t*)0x07000000)
#define VIDEO_REGISTERS ((volatile uint16_t*)0x04000000) /* the display registers, 0x00-0x55 */

/* Display control. */
#define DISPLAY_FORCED_BLANK (1 << 7)
#define DISPLAY_OBJ_1D (1 << 6)
#define DISPLAY_BG0 (1 << 8)
#define DISPLAY_OBJ (1 << 12)

void video_display(uint16_t control);
/* Background 0's control: priority, colours, tile and map base. */
void video_bg0(uint16_t control);
/* Blending: which layers, and the weights of the two. */
void video_blend(uint16_t control, uint16_t alpha);

#endif

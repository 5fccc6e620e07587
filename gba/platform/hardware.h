/* The GBA's registers and memory areas that the platform code drives. Only platform/ includes
   this file: the rest of the program reaches the hardware through the platform's headers. */
#ifndef FALDRANE_PLATFORM_HARDWARE_H
#define FALDRANE_PLATFORM_HARDWARE_H

#include <stdint.h>

#define REG16(address) (*(volatile uint16_t*)(address))
#define REG32(address) (*(volatile uint32_t*)(address))

#define REG_DISPCNT REG16(0x04000000)
#define REG_DISPSTAT REG16(0x04000004)
#define REG_BG0CNT REG16(0x04000008)
#define REG_BLDCNT REG16(0x04000050)
#define REG_BLDALPHA REG16(0x04000052)
#define REG_DMA3SAD REG32(0x040000D4)
#define REG_DMA3DAD REG32(0x040000D8)
#define REG_DMA3CNT REG32(0x040000DC)
#define REG_KEYINPUT REG16(0x04000130)
#define REG_IE REG16(0x04000200)
#define REG_WAITCNT REG16(0x04000204)
#define REG_IME REG16(0x04000208)
#define IRQ_VECTOR (*(void (*volatile*)(void))0x03007FFC)

#define DISPSTAT_VBLANK_IRQ (1 << 3)
#define IRQ_VBLANK (1 << 0)
#define DMA_DEST_RELOAD (3u << 21)
#define DMA_REPEAT (1u << 25)
#define DMA_32BIT (1u << 26)
#define DMA_HBLANK (2u << 28)
#define DMA_ENABLE (1u << 31)

#endif

/* The 64-byte header in front of each game's ROM data, as the emulator image reads it from
   the cartridge. Plain C, so that the C++ tests can hold it against the builder's layout. */
#ifndef FALDRANE_EMULATOR_GAME_HEADER_H
#define FALDRANE_EMULATOR_GAME_HEADER_H

#include <stdint.h>

#define GAME_TITLE_SIZE 32 /* NUL-terminated: at most 31 characters */

typedef struct {
    char title[GAME_TITLE_SIZE];
    uint32_t romSize; /* bytes of ROM data behind the header, a multiple of 4 */
    uint32_t crc;
    uint32_t flags;
    uint32_t extraSettings;
    uint32_t scrollAddress;
    uint32_t scrollAddress2;
    int32_t scrollScale; /* the percent p as p * 256 / 100 */
    int32_t scrollOffset;
} GameHeader;

#endif

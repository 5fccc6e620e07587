/* The two C library calls gcc may make (for struct copies, clearing, and loops it turns into
   them); there is no C library. Word by word where the pointers allow, as ARM code from IWRAM:
   clearing the SNES machine's 212 KiB at power-on takes a few milliseconds. Not for save memory,
   whose 8-bit bus takes bytes only. */
#include "placement.h"

#include <stddef.h>
#include <stdint.h>

IWRAM_CODE void* memset(void* dst, int value, size_t n) {
    uint8_t* d = dst;
    const uint8_t byte = (uint8_t)value;
    for (; n && ((uintptr_t)d & 3); n--)
        *d++ = byte;
    uint32_t* w = (uint32_t*)d;
    const uint32_t word = byte * 0x01010101u;
    for (; n >= 16; n -= 16, w += 4) {
        w[0] = word;
        w[1] = word;
        w[2] = word;
        w[3] = word;
    }
    for (; n >= 4; n -= 4)
        *w++ = word;
    for (d = (uint8_t*)w; n; n--)
        *d++ = byte;
    return dst;
}

IWRAM_CODE void* memcpy(void* dst, const void* src, size_t n) {
    uint8_t* d = dst;
    const uint8_t* s = src;
    if ((((uintptr_t)d ^ (uintptr_t)s) & 3) == 0) {
        for (; n && ((uintptr_t)d & 3); n--)
            *d++ = *s++;
        uint32_t* w = (uint32_t*)d;
        const uint32_t* r = (const uint32_t*)s;
        for (; n >= 4; n -= 4)
            *w++ = *r++;
        d = (uint8_t*)w;
        s = (const uint8_t*)r;
    }
    for (; n; n--)
        *d++ = *s++;
    return dst;
}

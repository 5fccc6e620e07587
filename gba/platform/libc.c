/* gcc may turn loops into calls of these; there is no C library. */
#include <stddef.h>
#include <stdint.h>

void* memset(void* dst, int value, size_t n) {
    uint8_t* d = dst;
    while (n--)
        *d++ = (uint8_t)value;
    return dst;
}

void* memcpy(void* dst, const void* src, size_t n) {
    uint8_t* d = dst;
    const uint8_t* s = src;
    while (n--)
        *d++ = *s++;
    return dst;
}

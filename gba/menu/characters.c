#include "characters.h"

/* U+00C0 to U+017F: the plain capital of each letter, or 1 for the box (×, ÷, Þ, þ). */
static const char kLatinLetters[] = "AAAAAAACEEEEIIII"
                                    "DNOOOOO\1OUUUUY\1S"
                                    "AAAAAAACEEEEIIII"
                                    "DNOOOOO\1OUUUUY\1Y"
                                    "AAAAAACCCCCCCCDDDDEEEEEEEEEEGGGGGGGGHHHHIIIIIIIIIIIIJJKKK"
                                    "LLLLLLLLLLNNNNNNNNNOOOOOOOORRRRRRSSSSSSSSTTTTTTUUUUUUUUUUUU"
                                    "WWYYYZZZZZZS";

_Static_assert(sizeof kLatinLetters - 1 == 0x180 - 0xC0, "one entry for each of U+00C0 to U+017F");

/* The code point of the UTF-8 character at s (n bytes left) and its length in *length, or
   0xFFFFFFFF for a byte that begins none (overlong forms and surrogates begin none). */
static uint32_t decode(const uint8_t* s, int n, int* length) {
    static const uint32_t smallest[4] = {0, 0x80, 0x800, 0x10000};
    uint8_t lead = s[0];
    *length = 1;
    if (lead < 0x80) return lead;
    int more = lead >= 0xF5 ? -1 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
    if (more < 0 || more >= n) return 0xFFFFFFFFu;
    uint32_t c = lead & (0x3Fu >> more);
    for (int i = 1; i <= more; i++) {
        if ((s[i] & 0xC0) != 0x80) return 0xFFFFFFFFu;
        c = c << 6 | (s[i] & 0x3Fu);
    }
    if (c < smallest[more] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0xFFFFFFFFu;
    *length = more + 1;
    return c;
}

static uint8_t capital(uint32_t c) {
    return (uint8_t)(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

uint8_t title_code(const uint8_t* text, int length, int* at) {
    int n;
    uint32_t c = decode(text + *at, length - *at, &n);
    if (c == 0xFFFFFFFFu) return text[(*at)++];
    *at += n;
    if (c < 0x80) return (uint8_t)c;
    if (c >= 0xC0 && c < 0x180)
        return kLatinLetters[c - 0xC0] == 1 ? CODE_BOX : (uint8_t)kLatinLetters[c - 0xC0];
    if ((c >= 0x300 && c < 0x370) || c == 0xAD) return CODE_NO_CELL;  /* combining accents, soft hyphen */
    if (c >= 0xFF01 && c <= 0xFF5E) return capital(c - 0xFF01 + '!'); /* full-width forms */
    if (c == 0xA0 || c == 0x3000) return ' ';
    if (c >= 0x2010 && c <= 0x2015) return '-';
    if (c >= 0x2018 && c <= 0x201B) return '\'';
    if (c >= 0x201C && c <= 0x201F) return '"';
    return CODE_BOX;
}

uint8_t title_initial(const char* title, int length) {
    uint8_t first = capital((uint8_t)title[0]);
    if (first < 0x80) return first >= 'A' && first <= 'Z' ? first : '#'; /* most titles */
    for (int at = 0; at < length && title[at];) {
        uint8_t c = capital(title_code((const uint8_t*)title, length, &at));
        if (c != CODE_NO_CELL) return c >= 'A' && c <= 'Z' ? c : '#';
    }
    return '#';
}

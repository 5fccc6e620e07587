/* Titles are UTF-8: each character shows as one glyph code. Accented Latin letters show as their
   plain capital, full-width forms as their ASCII letters, other characters as the box; bytes
   that form no UTF-8 character (Latin-1 titles from older databases) show one each, as the byte's
   own code. */
#ifndef FALDRANE_MENU_CHARACTERS_H
#define FALDRANE_MENU_CHARACTERS_H

#include <stdint.h>

#define CODE_BOX 0xFF  /* a glyph code no font has: the program's box */
#define CODE_NO_CELL 0 /* a character that takes no cell: a combining accent */

/* The glyph code of the character at text[*at] (of `length` bytes), or CODE_NO_CELL; moves *at
   past it. */
uint8_t title_code(const uint8_t* text, int length, int* at);

/* The letter a title is filed under: its first letter as a plain capital, or '#' for a title
   that does not begin with a letter. */
uint8_t title_initial(const char* title, int length);

#endif

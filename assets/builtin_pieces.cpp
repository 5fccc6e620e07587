/*
 * Gathers five embedded byte arrays, reached through symbols resolved at link time, into one table
 * of pointer and size pairs that callers share by reference.
 */
#include "assets/builtin_pieces.h"

#include <cstddef>

// The array has no bound here, so sizeof cannot measure it; its length must come from the matching
// _size symbol.
#define FALDRANE_DECLARE_PIECE(name)                                                                         \
    extern const unsigned char faldrane_builtin_##name[];                                                    \
    extern const std::size_t faldrane_builtin_##name##_size;

FALDRANE_DECLARE_PIECE(emulator)
FALDRANE_DECLARE_PIECE(background_bin)
FALDRANE_DECLARE_PIECE(background_pal)
FALDRANE_DECLARE_PIECE(font_bin)
FALDRANE_DECLARE_PIECE(font_pal)

namespace faldrane {

const BuiltinPieces& builtinPieces() {
    // Filled by position, so the order must follow the members of BuiltinPieces; built once, on
    // the first call.
    static const BuiltinPieces pieces{
        {faldrane_builtin_emulator, faldrane_builtin_emulator_size},
        {faldrane_builtin_background_bin, faldrane_builtin_background_bin_size},
        {faldrane_builtin_background_pal, faldrane_builtin_background_pal_size},
        {faldrane_builtin_font_bin, faldrane_builtin_font_bin_size},
        {faldrane_builtin_font_pal, faldrane_builtin_font_pal_size},
    };
    return pieces;
}

} // namespace faldrane

// The five built-in pieces of every image, embedded into the programs at build time.
#pragma once

#include "core/image_builder.h"

namespace faldrane {

// Spans over the embedded bytes; they live as long as the program.
const BuiltinPieces& builtinPieces();

} // namespace faldrane

// Scratch folders and whole-file helpers for the store tests.
#pragma once

#include "support/test_files.h"

namespace faldrane::test {

using ScratchDir = TempFolder;

} // namespace faldrane::test

// 8-bit RGB PNG files for frames: written by the screenshot tool, read back for the references.
#pragma once

#include "gba_runner.h"

#include <optional>
#include <string>

namespace faldrane::gba {

bool writePng(const std::string& path, const Frame& frame);
// A 240 x 160 RGB picture, or nothing when the file is missing or of another form.
std::optional<Frame> readPng(const std::string& path);

} // namespace faldrane::gba

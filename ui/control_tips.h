// The tooltips of the main window: a short explanation for each control whose label does not
// say what it does (or that has no label at all). Both backends show these texts.
#pragma once

#include <span>
#include <string_view>

namespace faldrane::ui {

struct ControlTip {
    int id;
    std::string_view text; // UTF-8
};

std::span<const ControlTip> controlTips();
// The tooltip of this control, or empty when it has none.
std::string_view controlTip(int id);

} // namespace faldrane::ui

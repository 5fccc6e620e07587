// The window's three icons, drawn by code so that no image plugin is needed.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace faldrane::ui::qt {

// A handheld game console (IDI_MAIN), at 16, 32, 48 and 256 pixels.
QIcon mainIcon();
// An opening folder with an arrow (IDI_ADD), 16 pixels.
QIcon addIcon();
// A dark red cross (IDI_REMOVE), 16 pixels.
QIcon removeIcon();

QPixmap drawMainIcon(int size);
QPixmap drawAddIcon(int size);
QPixmap drawRemoveIcon(int size);

} // namespace faldrane::ui::qt

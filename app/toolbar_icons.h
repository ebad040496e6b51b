#pragma once

#include <QIcon>

// The pictures of the browser toolbar's buttons, drawn by the program itself.
enum class ToolbarImage { Back, Forward, Stop, Refresh, Home, Search, Favorites, Print, Cam };

QIcon ToolbarIcon(ToolbarImage image);
// The main window's icon.
QIcon OvaloIcon();

#pragma once

class QMenu;

// Makes `menu` and every sub-menu below it scroll when taller than the screen, instead of
// laying their entries out in columns that run off the screen's side. Call it again after
// adding sub-menus.
void MakeMenuScroll(QMenu& menu);

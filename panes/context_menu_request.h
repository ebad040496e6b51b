#pragma once

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QRect>
#include <QWidget>

// Whether a context-menu request is a mouse request inside the widget's window rectangle,
// edges included. A request that the platform makes for the keyboard carries no such point
// and shows no menu: the menu keys below open it instead.
inline bool IsMouseRequestInside(const QContextMenuEvent& event, const QWidget& widget) {
    const QRect area(widget.mapToGlobal(QPoint(0, 0)), widget.size());
    return event.reason() == QContextMenuEvent::Mouse && area.contains(event.globalPos());
}

// The keys that open a context menu for the current row: the Menu key and Shift+F10.
inline bool IsMenuKey(const QKeyEvent& event) {
    return (event.key() == Qt::Key_Menu && event.modifiers() == Qt::NoModifier) ||
           (event.key() == Qt::Key_F10 && event.modifiers() == Qt::ShiftModifier);
}

// Where a menu opened from the keyboard for a row stands: at the row's lower left corner, or
// at the view's upper left corner when there is no row.
inline QPoint KeyboardMenuPoint(const QWidget& viewport, const QRect& rowRect) {
    return viewport.mapToGlobal(rowRect.isValid() ? rowRect.bottomLeft() : QPoint(0, 0));
}

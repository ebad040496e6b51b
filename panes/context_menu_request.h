#pragma once

#include <QContextMenuEvent>
#include <QRect>
#include <QWidget>

// Whether a context-menu request is a mouse request inside the widget's window rectangle,
// edges included. A request from the keyboard carries no such point and shows no menu.
inline bool IsMouseRequestInside(const QContextMenuEvent& event, const QWidget& widget) {
    const QRect area(widget.mapToGlobal(QPoint(0, 0)), widget.size());
    return event.reason() == QContextMenuEvent::Mouse && area.contains(event.globalPos());
}

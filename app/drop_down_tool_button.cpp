/*
 * Tells a left press on the arrow from other presses by asking the style where the arrow lies. An
 * arrow press is emitted without reaching QToolButton, so it neither presses the button nor opens
 * a menu of its own.
 */
#include "app/drop_down_tool_button.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionToolButton>

DropDownToolButton::DropDownToolButton(QWidget* parent) : QToolButton(parent) {
    setPopupMode(QToolButton::MenuButtonPopup);
}

QRect DropDownToolButton::arrowRect() const {
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Both flags are set whatever the popup mode, so the style always measures a button with an
    // arrow part.
    option.features |= QStyleOptionToolButton::MenuButtonPopup;
    option.subControls |= QStyle::SC_ToolButtonMenu;
    return style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, this);
}

void DropDownToolButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && arrowRect().contains(event->position().toPoint())) {
        event->accept();
        emit dropDownPressed();
        return;
    }
    QToolButton::mousePressEvent(event);
}

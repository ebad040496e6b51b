/*
 * Paints a tree's branch area cell by cell: each call adds one cell's share of the dotted lines,
 * then passes the element on to the wrapped style.
 */
#include "panes/tree_lines_style.h"

#include <QPainter>
#include <QStyleOption>

void TreeLinesStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const {
    if (element == PE_IndicatorBranch) {
        const QRect& cell = option->rect;
        const QPoint centre = cell.center();
        painter->save();
        painter->setPen(QPen(option->palette.color(QPalette::Text), 1, Qt::DotLine));
        if (option->state & State_Item) {
            painter->drawLine(centre.x(), cell.top(), centre.x(), centre.y());
            painter->drawLine(centre.x(), centre.y(), cell.right(), centre.y());
        }
        if (option->state & State_Sibling) {
            // An item's cell already has its upper half drawn. With top 0 and bottom 19 the centre
            // is 9, so an item with a later sibling gets 0 to 9 and then 9 to 19, while a cell
            // without an item gets 0 to 19 in one line.
            const int from = (option->state & State_Item) ? centre.y() : cell.top();
            painter->drawLine(centre.x(), from, centre.x(), cell.bottom());
        }
        painter->restore();
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

#pragma once

#include <QProxyStyle>

// A style for a tree that draws dotted lines between its items and at its root, in the
// tree's text colour, under the expand arrows of the style it wraps.
class TreeLinesStyle : public QProxyStyle {
    Q_OBJECT
  public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

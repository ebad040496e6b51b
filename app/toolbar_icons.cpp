/*
 * Paints the toolbar pictures and the window icon at run time instead of loading image files. The
 * picture functions work in grid coordinates on a painter they are handed, and Draw supplies that
 * painter, already scaled and set on a transparent pixmap, then turns the result into an icon.
 * ToolbarIcon and OvaloIcon only choose the picture. Pixmaps need the GUI application object, so
 * neither may be called before it exists.
 */
#include "app/toolbar_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

#include "resources/pane_look.h"

namespace {
// Pictures are drawn on a 22 by 20 grid and scaled to the pixmap.
constexpr int kGridWidth = 22;
constexpr int kGridHeight = 20;
// Two pixels to a grid unit, which makes the pixmap 44 by 40 pixels.
constexpr int kScale = 2;
const QColor kDarkGreen(20, 82, 20);

// Callers list each corner once, in drawing order; closing the subpath adds the edge from the last
// corner back to the first.
QPainterPath Polygon(std::initializer_list<QPointF> points) {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

// The edge is centred on the outline, so it reaches half a grid unit outside the shape. The pen
// and brush stay set afterwards, and a caller that draws more must set its own.
void Fill(QPainter& painter, const QPainterPath& path, const QColor& fill, const QColor& edge) {
    painter.setPen(QPen(edge, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(fill);
    painter.drawPath(path);
}

void DrawBack(QPainter& p) {
    Fill(p, Polygon({{3, 10}, {10, 3}, {10, 7}, {19, 7}, {19, 13}, {10, 13}, {10, 17}}), kPaneGreen,
         kDarkGreen);
}

void DrawForward(QPainter& p) {
    // The back arrow mirrored: each x becomes 22 minus x, so the tip moves from 3 to 19.
    Fill(p, Polygon({{19, 10}, {12, 3}, {12, 7}, {3, 7}, {3, 13}, {12, 13}, {12, 17}}), kPaneGreen,
         kDarkGreen);
}

void DrawStop(QPainter& p) {
    Fill(p,
         Polygon({{7.5, 2},
                  {14.5, 2},
                  {19, 6.5},
                  {19, 13.5},
                  {14.5, 18},
                  {7.5, 18},
                  {3, 13.5},
                  {3, 6.5}}),
         QColor(212, 42, 42), QColor(122, 16, 16));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 7), QPointF(14, 13));
    p.drawLine(QPointF(14, 7), QPointF(8, 13));
}

void DrawRefresh(QPainter& p) {
    p.setPen(QPen(kPaneGreen, 2.2));
    p.setBrush(Qt::NoBrush);
    // Angles count in sixteenths of a degree, counter-clockwise from three o'clock. The arc starts
    // at 30 degrees and sweeps 300, leaving a gap of 60 at the right; the arrow head below covers
    // its start.
    p.drawArc(QRectF(4.5, 3.5, 13, 13), 30 * 16, 300 * 16);
    Fill(p, Polygon({{13, 6}, {19, 3}, {18.5, 9}}), kPaneGreen, kPaneGreen);
}

void DrawHome(QPainter& p) {
    Fill(p,
         Polygon({{11, 2.5},
                  {2.5, 10},
                  {5, 10},
                  {5, 18},
                  {9, 18},
                  {9, 13},
                  {13, 13},
                  {13, 18},
                  {17, 18},
                  {17, 10},
                  {19.5, 10}}),
         QColor(199, 137, 47), QColor(107, 69, 18));
}

void DrawSearch(QPainter& p) {
    p.setPen(QPen(QColor(42, 93, 143), 2));
    p.setBrush(QColor(216, 238, 250));
    p.drawEllipse(QPointF(9, 8.5), 5.5, 5.5);
    p.setPen(QPen(QColor(42, 93, 143), 3, Qt::SolidLine, Qt::RoundCap));
    // The handle starts about 5.7 units from the lens centre at (9, 8.5), just outside its radius
    // of 5.5.
    p.drawLine(QPointF(13, 12.5), QPointF(19, 18));
}

void DrawFavorites(QPainter& p) {
    Fill(p,
         Polygon({{11, 1.5},
                  {13.6, 7.3},
                  {19.8, 7.7},
                  {15, 11.7},
                  {16.6, 17.8},
                  {11, 14.4},
                  {5.4, 17.8},
                  {7, 11.7},
                  {2.2, 7.7},
                  {8.4, 7.3}}),
         QColor(242, 194, 48), QColor(138, 106, 0));
}

void DrawPrint(QPainter& p) {
    p.setPen(QPen(QColor(68, 68, 68), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6, 2, 10, 6));
    p.setBrush(QColor(138, 138, 138));
    // The order gives the overlap: the body hides the lower end of the first sheet (7.5 to 8), and
    // the second sheet is painted over the body from 12 down.
    p.drawRoundedRect(QRectF(2.5, 7.5, 17, 7), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6, 12, 10, 6));
}

void DrawCam(QPainter& p) {
    const QColor body(90, 90, 138);
    const QColor edge(42, 42, 74);
    QPainterPath box;
    box.addRoundedRect(QRectF(2, 5, 13, 10), 2, 2);
    Fill(p, box, body, edge);
    Fill(p, Polygon({{15, 8.5}, {20, 5.5}, {20, 14.5}, {15, 11.5}}), body, edge);
    // Fill left the edge pen set, which would outline the red dot.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 50, 50));
    p.drawEllipse(QPointF(6, 8.5), 1.5, 1.5);
}

void DrawOvalo(QPainter& p) {
    p.setPen(QPen(kDarkGreen, 1.5));
    p.setBrush(kPaneGreen);
    p.drawEllipse(QRectF(1.5, 2.5, 19, 15));
    p.setBrush(QColor(205, 171, 222));
    p.drawEllipse(QRectF(6.5, 6.5, 9, 7));
}

QIcon Draw(const std::function<void(QPainter&)>& picture) {
    QPixmap pixmap(kGridWidth * kScale, kGridHeight * kScale);
    // A new pixmap has undefined content, so it is cleared before anything is painted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(kScale, kScale);
    picture(painter);
    // Painting has to end before the icon takes the pixmap, which should not be shared while a
    // painter is active on it.
    painter.end();
    return QIcon(pixmap);
}
}  // namespace

QIcon ToolbarIcon(ToolbarImage image) {
    switch (image) {
        case ToolbarImage::Back:
            return Draw(DrawBack);
        case ToolbarImage::Forward:
            return Draw(DrawForward);
        case ToolbarImage::Stop:
            return Draw(DrawStop);
        case ToolbarImage::Refresh:
            return Draw(DrawRefresh);
        case ToolbarImage::Home:
            return Draw(DrawHome);
        case ToolbarImage::Search:
            return Draw(DrawSearch);
        case ToolbarImage::Favorites:
            return Draw(DrawFavorites);
        case ToolbarImage::Print:
            return Draw(DrawPrint);
        case ToolbarImage::Cam:
            return Draw(DrawCam);
    }
    // Reached only by a value outside the enumeration, which gets a null icon.
    return {};
}

QIcon OvaloIcon() {
    return Draw(DrawOvalo);
}

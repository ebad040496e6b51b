#pragma once

#include <QString>

class QPainter;
class QRect;

// Draws the member's name along the bottom of a camera cell, in light text on a dark band
// over the picture, cut short with an ellipsis when it is wider than the cell. The name is
// plain text, shown in one line.
void DrawCamOwnerName(QPainter& painter, const QRect& cell, const QString& name);

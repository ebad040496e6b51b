/*
 * Sets the text format to plain before the text, so markup in a caption shows literally.
 */
#include "panes/caption_static.h"

namespace {
constexpr int kFontPoints = 10;
}

CCaptionStatic::CCaptionStatic(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFont(QFont(QStringLiteral("Times New Roman"), kFontPoints));
    setText(text);
}

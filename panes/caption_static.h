#pragma once

#include <QLabel>

// The label class of the information pages: plain text in "Times New Roman" 10 points.
class CCaptionStatic : public QLabel {
    Q_OBJECT
  public:
    explicit CCaptionStatic(const QString& text, QWidget* parent = nullptr);
};

#pragma once

#include <QToolButton>

// A tool button with a drop-down arrow of its own: a press on the arrow is reported
// apart from a click on the button, and the owner decides what pops up.
class DropDownToolButton : public QToolButton {
    Q_OBJECT
  public:
    explicit DropDownToolButton(QWidget* parent = nullptr);

    QRect arrowRect() const;

  signals:
    void dropDownPressed();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

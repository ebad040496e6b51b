#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QWidget;

// Shows a window without moving the keyboard focus from the widget that has it. The window
// asks the window system not to activate it; where that is not honoured (some window
// managers, the offscreen platform), an activation that follows the showing at once, before
// the user has pressed a key or a mouse button, is handed back to the widget.
class FocusKeeper : public QObject {
    Q_OBJECT
  public:
    explicit FocusKeeper(QWidget& window);

    void ShowWithoutFocus();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void HandBack();
    void StopKeeping();

    QWidget& window_;
    QPointer<QWidget> kept_;
    QElapsedTimer shownAt_;
};

#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// Merges the repaints of the camera windows. Each repaint of the main window composes the
// whole window, web view included, which costs far more than painting a picture when the
// composing is done in software. A window with a new picture is repainted at once when the
// grid was last repainted at least one interval ago; otherwise it waits for the end of that
// interval and is repainted together with the others that got a picture meanwhile.
class CamRepaintPacer : public QObject {
  public:
    explicit CamRepaintPacer(int intervalMs);

    void RequestRepaint(QWidget& window);

  private:
    void RepaintPending();

    const int intervalMs_;
    QTimer due_;
    QElapsedTimer sinceRepaint_;
    QList<QPointer<QWidget>> pending_;
};

#include "app/splitter.h"

#include <QMouseEvent>

namespace {
// A handle that shows the line between two panes and ignores the mouse.
class StaticHandle : public QSplitterHandle {
  public:
    StaticHandle(Qt::Orientation orientation, QSplitter* parent)
        : QSplitterHandle(orientation, parent) {
        setCursor(Qt::ArrowCursor);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override { event->ignore(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->ignore(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->ignore(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->ignore(); }
};
}  // namespace

QSplitterHandle* CSplitter::createHandle() {
    return new StaticHandle(orientation(), this);
}

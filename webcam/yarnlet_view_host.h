#pragma once

#include <QWidget>

class CYarnletView;

// Holds the camera column in a native window of its own, inside the widget that takes its
// place in the window. A top-level window that also holds a web view is composed as a whole,
// in software where there is no graphics card, whenever any of its widgets repaints; the
// column, a window of its own with its own backing store, repaints and shows a new picture
// without that.
class CYarnletViewHost : public QWidget {
  public:
    // Takes the column, which must have no parent; the splitter or layout that holds the host
    // gives it its parent.
    explicit CYarnletViewHost(CYarnletView* column);
    ~CYarnletViewHost() override;

  protected:
    // Hides the column while the application quits: the quit closes every visible window
    // and stops at a window inside another, such as the column's.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    CYarnletView* column_;
};

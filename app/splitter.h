#pragma once

#include <QSplitter>

// The splitter class of the main window's two splitters. Both are static: their handles
// take no dragging, so only the program changes the panes' sizes.
class CSplitter : public QSplitter {
  public:
    using QSplitter::QSplitter;

  protected:
    QSplitterHandle* createHandle() override;
};

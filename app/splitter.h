#pragma once

#include <QSplitter>

// The splitter class of the main window's two splitters.
class CSplitter : public QSplitter {
  public:
    using QSplitter::QSplitter;
};

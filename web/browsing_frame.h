#pragma once

class QWidget;

// What the web view needs of the window that holds it.
class BrowsingFrame {
  public:
    virtual ~BrowsingFrame() = default;
    // Gives the web column the space when the cam column has it.
    virtual void ShowWebColumn() = 0;
    virtual void SetActiveView(QWidget* view) = 0;
};

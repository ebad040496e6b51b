#pragma once

#include <QScrollArea>

class CInfoTabCtrl;

// The form in the information column whose one job is to host the information tab control
// at (0, 0)-(270, 350).
class CAdview : public QScrollArea {
    Q_OBJECT
  public:
    explicit CAdview(QWidget* parent = nullptr);

    CInfoTabCtrl* infoTabs() const { return infoTabs_; }

  private:
    CInfoTabCtrl* infoTabs_;
};

#pragma once

#include <QList>
#include <QWidget>

#include "panes/info_pages.h"

class QTabBar;

// The information tab control: tabs over pages that lie in its client area. Only the
// current page is visible; a user's tab change hides the previous page and shows the new.
class CInfoTabCtrl : public QWidget, public InfoPages {
    Q_OBJECT
  public:
    explicit CInfoTabCtrl(QWidget* parent = nullptr);

    // Adds a tab and its page, which becomes a child laid over the whole control. The
    // first page starts visible, the others hidden.
    void AddPage(const QString& title, QWidget* page);

    void ShowPage(int page) override;
    void HidePage(int page) override;
    void SelectTabQuietly(int page) override;

    int currentPage() const;
    QWidget* page(int index) const { return pages_.value(index); }
    QTabBar* tabBar() const { return tabs_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void OnTabChanged(int current);

    QTabBar* tabs_;
    QList<QWidget*> pages_;
    int previousPage_ = 0;
};

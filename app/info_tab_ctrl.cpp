/*
 * Keeps a row of tabs and a pile of equally sized pages in step by index. A tab change signalled
 * by the bar hides the page remembered in previousPage_ and shows the new one, whereas
 * SelectTabQuietly moves only the tab and leaves page visibility to its caller.
 */
#include "app/info_tab_ctrl.h"

#include <QSignalBlocker>
#include <QTabBar>

namespace {
constexpr int kFontPoints = 10;
}

CInfoTabCtrl::CInfoTabCtrl(QWidget* parent) : QWidget(parent), tabs_(new QTabBar(this)) {
    setFont(QFont(QStringLiteral("Times New Roman"), kFontPoints));
    tabs_->setDrawBase(true);
    tabs_->setExpanding(false);
    connect(tabs_, &QTabBar::currentChanged, this, &CInfoTabCtrl::OnTabChanged);
}

void CInfoTabCtrl::AddPage(const QString& title, QWidget* page) {
    const bool first = pages_.isEmpty();
    pages_ << page;
    page->setParent(this);
    page->setGeometry(rect());
    page->setVisible(first);
    {
        // The first tab of an empty bar becomes current and would signal a change; visibility is
        // already set above.
        const QSignalBlocker quiet(tabs_);
        tabs_->addTab(title);
    }
    tabs_->raise();
}

void CInfoTabCtrl::ShowPage(int page) {
    if (QWidget* shown = pages_.value(page)) {
        shown->show();
    }
}

void CInfoTabCtrl::HidePage(int page) {
    if (QWidget* hidden = pages_.value(page)) {
        hidden->hide();
    }
}

void CInfoTabCtrl::SelectTabQuietly(int page) {
    const QSignalBlocker quiet(tabs_);
    tabs_->setCurrentIndex(page);
    // Read back from the bar, which ignores an index out of range.
    previousPage_ = tabs_->currentIndex();
}

int CInfoTabCtrl::currentPage() const {
    return tabs_->currentIndex();
}

void CInfoTabCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    tabs_->setGeometry(0, 0, width(), tabs_->sizeHint().height());
    for (QWidget* page : pages_) {
        page->setGeometry(rect());
    }
}

void CInfoTabCtrl::OnTabChanged(int current) {
    HidePage(previousPage_);
    ShowPage(current);
    previousPage_ = current;
}

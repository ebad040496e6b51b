/*
 * Hosts the tab control at a fixed size in a frameless scroll area, so a smaller view scrolls
 * instead of squeezing the tabs.
 */
#include "app/adview.h"

#include "app/info_tab_ctrl.h"

namespace {
constexpr int kTabsWidth = 270;
constexpr int kTabsHeight = 350;
}  // namespace

CAdview::CAdview(QWidget* parent) : QScrollArea(parent), infoTabs_(new CInfoTabCtrl) {
    infoTabs_->setFixedSize(kTabsWidth, kTabsHeight);
    setWidget(infoTabs_);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::ClickFocus);
}

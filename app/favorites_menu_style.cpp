#include "app/favorites_menu_style.h"

#include <QMenu>
#include <QProxyStyle>

namespace {
// The application's style, with menus that scroll.
class ScrollingMenuStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_Menu_Scrollable) {
            return 1;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
}  // namespace

void MakeMenuScroll(QMenu& menu) {
    // One style for the whole tree, owned by its top menu.
    auto* style = menu.findChild<ScrollingMenuStyle*>(QString(), Qt::FindDirectChildrenOnly);
    if (!style) {
        style = new ScrollingMenuStyle;
        style->setParent(&menu);
    }
    menu.setStyle(style);
    for (QMenu* subMenu : menu.findChildren<QMenu*>()) {
        subMenu->setStyle(style);
    }
}

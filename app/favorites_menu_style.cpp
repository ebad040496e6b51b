#include "app/favorites_menu_style.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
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
    // One style for every menu, owned by the application so that it outlives them all.
    static QPointer<ScrollingMenuStyle> style;
    if (!style) {
        style = new ScrollingMenuStyle;
        style->setParent(QCoreApplication::instance());
    }
    menu.setStyle(style);
    for (QMenu* subMenu : menu.findChildren<QMenu*>()) {
        subMenu->setStyle(style);
    }
}

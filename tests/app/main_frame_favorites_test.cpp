#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QSignalSpy>

#include "tests/app/frame_fixture.h"
#include "tests/support/qt_printers.h"
#include "tests/web/local_page_server.h"
#include "web/web_browser_view.h"
#include "webcam/yarnlet_view.h"

namespace {

class MainFrameFavoritesTest : public ::testing::Test, public FrameFixture {
  protected:
    // A Favorites tree of a shortcut in a folder and one at the top, then the start page.
    MainFrameFavoritesTest() {
        WriteShortcut("Pages/one.url", pages.url("/one"));
        WriteShortcut("two.url", pages.url("/two"));
        frame.BuildFavoritesMenu();
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return frame.addressBox()->currentText() == settings.startPage(); }, 10000));
    }

    void WriteShortcut(const QString& name, const QUrl& url) {
        WriteFile(paths.favoritesFolder() + "/" + name,
                  "[InternetShortcut]\r\nURL=" + url.toEncoded() + "\r\n");
    }

    // Pops the Favorites menu up and picks an item with the keyboard: Down `downs` times,
    // then Right `rights` times into sub-menus and Down once more in each, then Return.
    QString LoadedByChoosing(int downs, int rights) {
        QSignalSpy completed(frame.webView(), &CWebBrowserView::pageCompleted);
        QMenu* menu = frame.favoritesMenu();
        menu->popup(frame.mapToGlobal(QPoint(10, 10)));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
        for (int i = 0; i < downs; ++i) {
            QTest::keyClick(menu, Qt::Key_Down);
        }
        QWidget* open = menu;
        for (int i = 0; i < rights; ++i) {
            QTest::keyClick(open, Qt::Key_Right);
            EXPECT_TRUE(
                QTest::qWaitFor([open] { return QApplication::activePopupWidget() != open; }));
            open = QApplication::activePopupWidget();
            QTest::keyClick(open, Qt::Key_Down);
        }
        QTest::keyClick(open, Qt::Key_Return);
        if (!completed.wait(10000)) {
            return QStringLiteral("<no page completed>");
        }
        return completed.last().first().toString();
    }

    LocalPageServer pages;
};

TEST_F(MainFrameFavoritesTest, ThePopupListsTheFolderThenTheShortcuts) {
    const QList<QAction*> items = frame.favoritesMenu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0)->text(), "Pages");
    ASSERT_NE(items.at(0)->menu(), nullptr);
    EXPECT_EQ(items.at(0)->menu()->actions().value(0)->text(), "one");
    EXPECT_EQ(items.at(1)->text(), "two");
    EXPECT_EQ(frame.favoriteUrls(),
              (QStringList{pages.url("/two").toString(), pages.url("/one").toString()}));
}

TEST_F(MainFrameFavoritesTest, ChoosingAnEntryShowsItInTheWebViewWithoutSwitchingColumns) {
    frame.ToggleWebAndCam();
    frame.SetActiveView(frame.camView());

    EXPECT_EQ(LoadedByChoosing(1, 1), pages.url("/one").toString());
    EXPECT_EQ(frame.webView()->title(), "/one");
    EXPECT_EQ(frame.activeView(), frame.webView());
    EXPECT_FALSE(frame.webColumnShown());

    EXPECT_EQ(LoadedByChoosing(2, 0), pages.url("/two").toString());
    EXPECT_EQ(frame.addressBox()->currentText(), pages.url("/two").toString());
}

}  // namespace

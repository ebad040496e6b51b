/*
 * Checks the Favorites menu from shortcut files on disk to the page loaded in the web view. The
 * fixtures write .url files that point to a local page server and then rebuild the menu, since the
 * frame was built before the files existed. The tests open the menu as a popup, choose with the
 * keyboard and compare the address reported by pageCompleted. A second, parameterized fixture
 * repeats this with a menu far too long for the screen.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QScreen>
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
        // The start page is then waited for, so that its completion is not taken for that of a
        // chosen favorite.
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
        // Set up before any key is sent, so that a page completing quickly is still recorded. With
        // (1, 1) the keys are Down to Pages, Right into it, Down to "one" and Return; with (2, 0)
        // they are Down twice to "two" and Return.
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
            // The sub-menu may open a little later, and keys sent before that would still go to
            // the parent menu.
            EXPECT_TRUE(
                QTest::qWaitFor([open] { return QApplication::activePopupWidget() != open; }));
            open = QApplication::activePopupWidget();
            QTest::keyClick(open, Qt::Key_Down);
        }
        QTest::keyClick(open, Qt::Key_Return);
        if (!completed.wait(10000)) {
            // Cannot equal any address, so a load that never finishes shows up as a clear mismatch
            // in the caller.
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
    // The addresses are not in menu order: the shortcut at the top comes before the one in the
    // folder, though the menu lists the folder first.
    EXPECT_EQ(frame.favoriteUrls(),
              (QStringList{pages.url("/two").toString(), pages.url("/one").toString()}));
}

TEST_F(MainFrameFavoritesTest, ChoosingAnEntryShowsItInTheWebViewWithoutSwitchingColumns) {
    // Hides the web column and makes the cam view active, so the checks below can tell the two
    // apart: choosing an entry makes the web view active but leaves its column hidden.
    frame.ToggleWebAndCam();
    frame.SetActiveView(frame.camView());

    EXPECT_EQ(LoadedByChoosing(1, 1), pages.url("/one").toString());
    EXPECT_EQ(frame.webView()->title(), "/one");
    EXPECT_EQ(frame.activeView(), frame.webView());
    EXPECT_FALSE(frame.webColumnShown());

    EXPECT_EQ(LoadedByChoosing(2, 0), pages.url("/two").toString());
    EXPECT_EQ(frame.addressBox()->currentText(), pages.url("/two").toString());
}

// A Favorites folder of 600 shortcuts, many times what the screen holds, at the top or in
// a folder of its own.
struct LongMenuCase {
    const char* name;
    QString folder;
};

void PrintTo(const LongMenuCase& tableCase, std::ostream* out) {
    *out << tableCase.name;
}

class LongFavoritesMenuTest : public ::testing::TestWithParam<LongMenuCase>, public FrameFixture {
  protected:
    LongFavoritesMenuTest() {
        for (int i = 0; i < 600; ++i) {
            // Padded to three digits so that order by name is also order by number: 7 becomes
            // "007" and sorts before "010".
            const QString number = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
            // The folder is either empty or ends in a slash, so it can simply be put in front of
            // the file name.
            WriteFile(paths.favoritesFolder() + "/" + GetParam().folder + "site " + number + ".url",
                      "[InternetShortcut]\r\nURL=" + pages.url("/" + number).toEncoded() + "\r\n");
        }
        frame.BuildFavoritesMenu();
    }

    // The popup with the shortcuts, opened from the keyboard.
    QMenu* OpenShortcutsPopup() {
        QMenu* menu = frame.favoritesMenu();
        menu->popup(frame.mapToGlobal(QPoint(10, 10)));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
        if (GetParam().folder.isEmpty()) {
            return menu;
        }
        // The long folder is the menu's only entry, so one Down selects it and Right opens it.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Right);
        EXPECT_TRUE(QTest::qWaitFor([menu] { return QApplication::activePopupWidget() != menu; }));
        // Gives null if the active popup is missing or is not a menu; the caller checks for that.
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    LocalPageServer pages;
};

TEST_P(LongFavoritesMenuTest, ScrollsWithinTheScreenToTheLastEntryThatCanBeChosen) {
    // The constructor does not wait for the start page here, so its completion may be recorded as
    // well.
    QSignalSpy completed(frame.webView(), &CWebBrowserView::pageCompleted);
    QMenu* popup = OpenShortcutsPopup();
    ASSERT_NE(popup, nullptr);
    // One column no taller than the screen, within its sides.
    const QRect screen = popup->screen()->availableGeometry();
    EXPECT_LE(popup->height(), screen.height());
    EXPECT_GE(popup->geometry().left(), screen.left());
    EXPECT_LE(popup->geometry().right(), screen.right());

    QTest::keyClick(popup, Qt::Key_End);
    ASSERT_NE(popup->activeAction(), nullptr);
    // Of the 600 files, 000 to 599, the menu has to end at 511, which means 512 entries, both at
    // the top and inside a folder.
    EXPECT_EQ(popup->activeAction()->text(), "site 511");
    // The entry's rectangle lies inside the popup only if End really scrolled the menu down to it.
    EXPECT_TRUE(popup->rect().contains(popup->actionGeometry(popup->activeAction())));

    QTest::keyClick(popup, Qt::Key_Return);
    const QString chosen = pages.url("/511").toString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&completed, &chosen] {
            // Looks through all recorded completions and not just the first, which may belong to
            // the start page.
            return std::any_of(completed.begin(), completed.end(),
                               [&chosen](const QList<QVariant>& page) {
                                   return page.first().toString() == chosen;
                               });
        },
        10000));
}

// The last argument makes the case's name the test's suffix in place of an index; gtest accepts
// only letters, digits and underscores there, and each name must be unique.
INSTANTIATE_TEST_SUITE_P(Cases, LongFavoritesMenuTest,
                         ::testing::Values(LongMenuCase{"AtTheTop", ""},
                                           LongMenuCase{"InAFolder", "Long/"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

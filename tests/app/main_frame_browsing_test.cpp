#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QSignalSpy>
#include <QToolBar>

#include "app/busy_animation.h"
#include "tests/app/frame_fixture.h"
#include "tests/web/local_page_server.h"
#include "web/web_browser_view.h"
#include "webcam/yarnlet_view.h"

namespace {

class MainFrameBrowsingTest : public ::testing::Test, public FrameFixture {
  protected:
    // The start page loads first; its completion must not count for the steps below.
    MainFrameBrowsingTest() {
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return frame.addressBox()->currentText() == settings.startPage(); }, 10000));
    }

    // Runs the step and waits until a page has completed and its address is shown.
    bool Completes(const std::function<void()>& step) {
        QSignalSpy completed(frame.webView(), &CWebBrowserView::pageCompleted);
        step();
        return completed.wait(10000);
    }

    // Types over the address box's text and confirms it, the keys sent to the combo box as a
    // user's key presses are.
    void EnterAddress(const QString& address, Qt::Key enter = Qt::Key_Return) {
        QComboBox* box = frame.addressBox();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, address);
        QTest::keyClick(box, enter, enter == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    }

    // Opens the address box's list and picks the row with the keyboard.
    void PickListedAddress(int row) {
        QComboBox* box = frame.addressBox();
        box->showPopup();
        QAbstractItemView* list = box->view();
        ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 2000));
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < row; ++i) {
            QTest::keyClick(list, Qt::Key_Down);
        }
        QTest::keyClick(list, Qt::Key_Return);
    }

    QStringList AddressList() const {
        QStringList items;
        for (int i = 0; i < frame.addressBox()->count(); ++i) {
            items << frame.addressBox()->itemText(i);
        }
        return items;
    }

    LocalPageServer pages;
};

TEST_F(MainFrameBrowsingTest, TypedAddressLoadsIsListedAndBackReturns) {
    const QString one = pages.url("/one").toString();
    const QString two = pages.url("/two").toString();
    ASSERT_TRUE(Completes([&] { EnterAddress(one); }));
    EXPECT_EQ(frame.addressBox()->currentText(), one);
    EXPECT_FALSE(frame.busyAnimation()->isPlaying());
    EXPECT_EQ(frame.busyAnimation()->frame(), 0);

    ASSERT_TRUE(Completes([&] { EnterAddress(two, Qt::Key_Enter); }));
    ASSERT_TRUE(Completes([&] { EnterAddress(two); }));
    EXPECT_EQ(AddressList(), (QStringList{one, two, two}));

    QAction* back = frame.browserToolBar()->actions().at(0);
    ASSERT_TRUE(Completes([&] { back->trigger(); }));
    EXPECT_EQ(frame.addressBox()->currentText(), one);
    EXPECT_EQ(AddressList().size(), 3);
}

TEST_F(MainFrameBrowsingTest, PickingAListedAddressNavigatesWithoutListingItAgain) {
    const QString one = pages.url("/one").toString();
    const QString two = pages.url("/two").toString();
    ASSERT_TRUE(Completes([&] { EnterAddress(one); }));
    ASSERT_TRUE(Completes([&] { EnterAddress(two); }));
    frame.ToggleWebAndCam();
    frame.SetActiveView(frame.camView());

    ASSERT_TRUE(Completes([&] { PickListedAddress(0); }));
    EXPECT_EQ(frame.webView()->url().toString(), one);
    EXPECT_TRUE(frame.webColumnShown());
    EXPECT_EQ(frame.activeView(), frame.webView());
    EXPECT_EQ(AddressList(), (QStringList{one, two}));
}

// The keys go where a user's would: to the widget inside the web view that has the focus.
TEST_F(MainFrameBrowsingTest, BackForwardAndRefreshHaveTheirKeysAlsoWithTheToolbarHidden) {
    const QString one = pages.url("/one").toString();
    const QString two = pages.url("/two").toString();
    ASSERT_TRUE(Completes([&] { EnterAddress(one); }));
    ASSERT_TRUE(Completes([&] { EnterAddress(two); }));
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    frame.browserToolBar()->hide();
    frame.SetActiveView(frame.webView());
    const auto press = [](QKeyCombination keys) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, keys.key(), keys.keyboardModifiers());
    };

    ASSERT_TRUE(Completes([&] { press(Qt::ALT | Qt::Key_Left); }));
    EXPECT_EQ(frame.webView()->url().toString(), one);
    ASSERT_TRUE(Completes([&] { press(Qt::ALT | Qt::Key_Right); }));
    EXPECT_EQ(frame.webView()->url().toString(), two);
    ASSERT_TRUE(Completes([&] { press(QKeyCombination(Qt::Key_F5)); }));
    EXPECT_EQ(frame.webView()->url().toString(), two);
    // One step per press: nothing more follows.
    QSignalSpy completed(frame.webView(), &CWebBrowserView::pageCompleted);
    EXPECT_FALSE(completed.wait(500));
    EXPECT_EQ(frame.webView()->url().toString(), two);
}

}  // namespace

/*
 * Drives the browser view against a local page server and checks the addresses it loads and the
 * calls it makes on its frame. LoadedBy() wraps each step: it listens for pageCompleted, runs the
 * step and returns the address that arrived, so a test reads as a list of steps and expected
 * pages. The last test uses neither server nor stored settings.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "session/settings.h"
#include "tests/web/local_page_server.h"
#include "web/browsing_frame.h"
#include "web/web_browser_view.h"

namespace {

// Keeps the calls in order in one list, so the tests can check their sequence as well as their
// number.
class RecordingFrame : public BrowsingFrame {
  public:
    void ShowWebColumn() override { calls << QStringLiteral("ShowWebColumn"); }
    void SetActiveView(QWidget*) override { calls << QStringLiteral("SetActiveView"); }
    QStringList calls;
};

class WebBrowserViewTest : public ::testing::Test {
  protected:
    // The server is declared first and already listens here, so its port is known when the
    // addresses are stored.
    WebBrowserViewTest() {
        settings.setValue(setting_keys::kStartPage, pages.url("/start").toString());
        settings.setValue(setting_keys::kSearchPage, pages.url("/search").toString());
        view.resize(640, 480);
        view.show();
    }

    // Runs the step and returns the address of the page that then completes loading.
    QString LoadedBy(const std::function<void()>& step) {
        QSignalSpy completed(&view, &CWebBrowserView::pageCompleted);
        step();
        // The text returned on a timeout matches no address, so the caller's comparison fails and
        // shows the reason.
        if (!completed.wait(10000)) {
            return QStringLiteral("<no page completed>");
        }
        return completed.last().first().toString();
    }

    LocalPageServer pages;
    QTemporaryDir folder;
    Settings settings{folder.filePath(QStringLiteral("test.ini"))};
    RecordingFrame frame;
    CWebBrowserView view{settings, frame};
};

TEST_F(WebBrowserViewTest, LoadsLocalPagesAndGoesBack) {
    QSignalSpy started(&view, &CWebBrowserView::navigationStarted);
    EXPECT_EQ(LoadedBy([&] { view.OnInitialUpdate(); }), pages.url("/start").toString());
    // The number of start signals for one load is left open; only their presence matters.
    EXPECT_GE(started.count(), 1);
    // The initial load must not bring the web column forward or take the focus.
    EXPECT_TRUE(frame.calls.isEmpty());

    EXPECT_EQ(LoadedBy([&] { view.Navigate2(pages.url("/two").toString()); }),
              pages.url("/two").toString());
    EXPECT_EQ(view.title(), "/two");
    EXPECT_EQ(LoadedBy([&] { view.GoBack(); }), pages.url("/start").toString());
    EXPECT_EQ(LoadedBy([&] { view.GoSearch(); }), pages.url("/search").toString());
    EXPECT_EQ(LoadedBy([&] { view.GoHome(); }), pages.url("/start").toString());
    // Four navigations follow the initial load, but three pairs are expected, so one of them has
    // to leave the frame alone. In each pair the column is shown before the view is made active.
    EXPECT_EQ(frame.calls, (QStringList{"ShowWebColumn", "SetActiveView", "ShowWebColumn",
                                        "SetActiveView", "ShowWebColumn", "SetActiveView"}));
}

TEST_F(WebBrowserViewTest, LinksAndScriptsAskingForANewWindowOpenInTheView) {
    // Stretches the link or button over the whole window, so a click in the middle is sure to hit
    // it.
    const QByteArray fill = "style='display:block;width:100vw;height:100vh;margin:0'";
    const struct {
        QByteArray page;
        QByteArray body;
        QString opened;
    } cases[] = {
        {"/link", "<body style='margin:0'><a target=_blank href=/two " + fill + ">two</a>",
         pages.url("/two").toString()},
        {"/script",
         "<body style='margin:0'><button onclick=\"window.open('/three')\" " + fill +
             ">three</button>",
         pages.url("/three").toString()},
    };
    for (const auto& link : cases) {
        pages.SetBody(link.page, link.body);
        ASSERT_EQ(LoadedBy([&] { view.Navigate2(pages.url(link.page).toString()); }),
                  pages.url(link.page).toString());
        // The engine's input goes to this inner widget, not to the view itself. It is fetched
        // again for each page instead of being kept.
        QWidget* surface = view.focusProxy();
        ASSERT_NE(surface, nullptr);
        // The address must complete in this same view, since the spy listens to no other; a page
        // opened in a separate window would end in the timeout text.
        EXPECT_EQ(LoadedBy([&] {
                      QTest::mouseClick(surface, Qt::LeftButton, {}, surface->rect().center());
                  }),
                  link.opened)
            << link.page.toStdString();
    }
}

TEST(WebBrowserViewDefaults, BuiltInStartPageLoadsOffline) {
    QTemporaryDir folder;
    Settings settings(folder.filePath(QStringLiteral("test.ini")));
    RecordingFrame frame;
    CWebBrowserView view(settings, frame);
    // The signal's argument tells whether the load worked, which is checked below along with the
    // title.
    QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
    view.OnInitialUpdate();
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_EQ(view.title(), "Ovalo");
}

}  // namespace

/*
 * Clicks links in a real page held by the control and checks which ones are taken as commands and
 * which ones navigate. ClickLinkTo() builds a page of one link, clicks it and returns after the
 * engine's second load signal. The tests then read the outcome from the dialog's result, the fake
 * browsers' argument files, the recorded boxes and the control's address.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "session/settings.h"
#include "tests/support/qt_printers.h"
#include "tests/support/recording_box_service.h"
#include "tests/web/fake_browser.h"
#include "tests/web/page_script.h"
#include "web/html_ctrl.h"

namespace {

// Serves only as the argument the fake browser should receive; that script writes it down and
// loads nothing.
const QString kHomePage = QStringLiteral("http://127.0.0.1:9/home");

struct LinkCase {
    const char* name;
    QString address;
    bool closesAsOk;
    bool startsTheBrowser;
};

// GoogleTest finds this by overload and prints the case's name in place of its raw bytes.
void PrintTo(const LinkCase& tableCase, std::ostream* out) {
    *out << tableCase.name;
}

// A control in a shown dialog, on a page of one link; the browsers are a missing program,
// then two fake ones.
class HtmlCtrlTest : public ::testing::Test {
  protected:
    HtmlCtrlTest() {
        settings.setValue(setting_keys::kHomePage, kHomePage);
        // The missing program comes first, so a browser case passes only if the control goes on to
        // the next entry after a failed start.
        settings.setValue(setting_keys::kBrowsers,
                          QStringList{first.missing("none"), first.program(), second.program()});
        control.CreateChild(QRect(0, 0, 300, 200), &dialog);
        dialog.resize(300, 200);
        dialog.show();
    }

    // Loads a page whose one link goes to the address, clicks it and waits until the
    // engine has had its say.
    void ClickLinkTo(const QString& address) {
        // The function returns void because the ASSERT macros need it. A failure here leaves only
        // this helper, and the calling test carries on.
        QSignalSpy loaded(&control, &QWebEngineView::loadFinished);
        // The base address is a local folder, which lets the page link to other local files as
        // well.
        control.setHtml(QStringLiteral("<a id='link' href='%1'>go</a>").arg(address),
                        QUrl::fromLocalFile(folder.path() + "/"));
        ASSERT_TRUE(loaded.wait(10000));
        ASSERT_TRUE(ClickElement(control, QStringLiteral("link")));
        // A second load signal is expected after the click, whether the link navigates or is taken
        // as a command.
        ASSERT_TRUE(loaded.wait(10000));
        QCoreApplication::processEvents();
    }

    QTemporaryDir folder;
    Settings settings{folder.filePath(QStringLiteral("test.ini"))};
    RecordingBoxService boxes;
    FakeBrowser first{QStringLiteral("first")};
    FakeBrowser second{QStringLiteral("second")};
    // Declared before the control, so the control is destroyed first and the dialog doesn't try to
    // delete a child that is a member here.
    QDialog dialog;
    CHtmlCtrl control{settings, boxes};
};

class AppLinkTable : public HtmlCtrlTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(AppLinkTable, RunsTheCommandWithoutNavigating) {
    const LinkCase& tableCase = GetParam();
    QSignalSpy finished(&dialog, &QDialog::finished);
    ClickLinkTo(tableCase.address);
    const QUrl page = control.url();

    if (tableCase.startsTheBrowser) {
        // Waits only where a start is expected; in the other cases it would use up its whole five
        // seconds.
        EXPECT_EQ(first.WaitForArguments(), QStringList{kHomePage});
    }
    EXPECT_EQ(first.started(), tableCase.startsTheBrowser);
    EXPECT_FALSE(second.started());
    EXPECT_EQ(finished.count(), tableCase.closesAsOk ? 1 : 0);
    // A dialog that has never finished also reports Rejected, whose value is zero, so this holds
    // for the cases that leave it open.
    EXPECT_EQ(dialog.result(), tableCase.closesAsOk ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(dialog.isVisible(), !tableCase.closesAsOk);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(control.url(), page);
    // The base address given to setHtml still stands, so the command was not followed as a link.
    EXPECT_EQ(control.url(), QUrl::fromLocalFile(folder.path() + "/"));
}

// "app:okay" begins with a known command, so it shows that the whole word has to match. Unknown
// commands do nothing, but they don't navigate either.
INSTANTIATE_TEST_SUITE_P(Cases, AppLinkTable,
                         ::testing::Values(LinkCase{"Ok", "app:ok", true, false},
                                           LinkCase{"OkInCapitals", "APP:OK", true, false},
                                           LinkCase{"Home", "app:home", false, true},
                                           LinkCase{"HomeInMixedCase", "App:HOME", false, true},
                                           LinkCase{"OtherCommand", "app:help", false, false},
                                           LinkCase{"LongerCommand", "app:okay", false, false}));

TEST_F(HtmlCtrlTest, NoBrowserStartingShowsTheBoxOnceAndTheDialogStays) {
    // The list is replaced after the control was made, so the test also needs the control to read
    // the setting late.
    settings.setValue(setting_keys::kBrowsers,
                      QStringList{first.missing("none"), first.missing("nor-this")});
    ClickLinkTo(QStringLiteral("app:home"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !boxes.boxes.empty(); }, 5000));
    // Lets events already queued run, so that a second box would be counted below.
    QTest::qWait(0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Your browser is unregognized please ");
    EXPECT_EQ(boxes.boxes[0].caption, "Yarnlet");
    EXPECT_EQ(boxes.boxes[0].owner, &dialog);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(HtmlCtrlTest, OtherAddressesNavigate) {
    QTemporaryDir pages;
    QFile page(pages.filePath("next.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<title>next</title>");
    // Closing writes the buffered text out before the engine reads the file.
    page.close();
    ClickLinkTo(QUrl::fromLocalFile(page.fileName()).toString());
    // The title may reach the control after the load has ended, so it is waited for.
    EXPECT_TRUE(QTest::qWaitFor([this] { return control.title() == "next"; }, 5000));
    EXPECT_TRUE(dialog.isVisible());
}

}  // namespace

/*
 * Opens the About box on a temporary data folder and checks its layout, its pictures and what its
 * links do. The fixture writes the settings and one picture first; each test then calls
 * OpenAbout(), which must succeed before about or its page is used. Clicks go through the real
 * page, and their effects are seen in the fake browser's argument file, the mail handler or the
 * dialog's finished signal. Those effects arrive later, so the tests wait for them with a bound.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "resources/dialog_units.h"
#include "session/file_paths.h"
#include "session/settings.h"
#include "tests/support/qt_printers.h"
#include "tests/support/recording_box_service.h"
#include "tests/web/fake_browser.h"
#include "tests/web/page_script.h"
#include "web/about_dlg.h"

namespace {

// Records the addresses that the engine hands to the user's mail program.
class MailRecorder : public QObject {
    Q_OBJECT
  public:
    // The handler is registered for the whole process and calls the slot by its name, so Open must
    // stay a slot. The destructor takes the registration back before the object is gone.
    MailRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "Open"); }
    ~MailRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("mailto")); }
    QList<QUrl> opened;

  public slots:
    void Open(const QUrl& address) { opened << address; }
};

// The About box on a data folder that holds the question picture but not the OK picture,
// shown and loaded.
class AboutDlgTest : public ::testing::Test {
  protected:
    AboutDlgTest() {
        settings.setValue(setting_keys::kDataFolder, folder.filePath(QStringLiteral("data")));
        settings.setValue(setting_keys::kBrowsers, QStringList{browser.program()});
        settings.setValue(setting_keys::kContactEmail, QStringLiteral("mailto:ask@ovalo.test"));
        QDir().mkpath(paths.dataFolder());
        // The width of 83 is what the picture test looks for in the page, which tells this file
        // from another picture.
        QImage picture(83, 90, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        picture.save(paths.dataFolder() + QStringLiteral("send_questions.jpg"), "JPG");
    }

    // Makes the box, opens it modally without blocking and waits for its page.
    bool OpenAbout() {
        about = std::make_unique<CAboutDlg>(settings, paths, boxes);
        // The spy is in place before the box opens, so the end of the load can't slip past it.
        QSignalSpy loaded(&about->htmlCtrl(), &QWebEngineView::loadFinished);
        about->open();
        // The signal's argument says whether the load worked, so a page that ends in an error also
        // gives false.
        return QTest::qWaitForWindowExposed(about.get()) && loaded.wait(10000) &&
               loaded.first().first().toBool();
    }

    QVariant Script(const QString& script) { return RunScript(about->htmlCtrl().page(), script); }

    // Members are destroyed in reverse order, so the box goes first, while the settings, paths and
    // box service it was given still exist.
    QTemporaryDir folder;
    Settings settings{folder.filePath(QStringLiteral("test.ini"))};
    FilePaths paths{settings};
    RecordingBoxService boxes;
    FakeBrowser browser{QStringLiteral("browser")};
    std::unique_ptr<CAboutDlg> about;
};

TEST_F(AboutDlgTest, ThePageFillsThePlaceholdersRectangleInAnUntitledBox) {
    ASSERT_TRUE(OpenAbout());
    // The expected sizes are in dialog units, which depend on the font, so they are converted with
    // the About box's own font instead of being fixed in pixels.
    const DialogUnits units(AboutDialogFont());
    EXPECT_EQ(about->size(), units.ToPixels(255, 191));
    EXPECT_EQ(about->htmlCtrl().geometry(), units.ToPixels(1, 0, 253, 189));
    EXPECT_EQ(about->htmlCtrl().parentWidget(), about.get());
    EXPECT_TRUE(about->findChildren<QPushButton*>().isEmpty());
    EXPECT_FALSE(about->windowFlags() & Qt::WindowTitleHint);
    EXPECT_TRUE(about->isModal());
    EXPECT_EQ(about->htmlCtrl().title(), "CHtmlCtrl About Page");
    EXPECT_EQ(about->htmlCtrl().url(), QUrl::fromLocalFile(paths.dataFolder()));
}

TEST_F(AboutDlgTest, PicturesComeFromTheDataFolderOrFromTheProgramsOwnCopies) {
    ASSERT_TRUE(OpenAbout());
    EXPECT_EQ(Script("[document.getElementById('questions').naturalWidth,"
                     " document.getElementById('questions').currentSrc]")
                  .toList(),
              (QVariantList{
                  83, QUrl::fromLocalFile(paths.dataFolder() + "send_questions.jpg").toString()}));
    // The fixture writes no OK picture, so this one has to come from the data address built into
    // the program, with a width of its own.
    const QVariantList ok = Script(
                                "[document.images.okImage.naturalWidth,"
                                " document.images.okImage.currentSrc]")
                                .toList();
    ASSERT_EQ(ok.size(), 2);
    EXPECT_EQ(ok.at(0), 80);
    EXPECT_TRUE(ok.at(1).toString().startsWith("data:image/svg+xml;base64,"));
    // The page must fit its rectangle in both directions, or it would need scrolling.
    EXPECT_EQ(Script("document.documentElement.scrollHeight <= window.innerHeight &&"
                     " document.documentElement.scrollWidth <= window.innerWidth"),
              true);
}

TEST_F(AboutDlgTest, TheMakersNameStartsTheBrowserAndTheOkPictureCloses) {
    ASSERT_TRUE(OpenAbout());
    QSignalSpy finished(about.get(), &QDialog::finished);

    ASSERT_TRUE(ClickElement(about->htmlCtrl(), "home"));
    EXPECT_EQ(browser.WaitForArguments(), QStringList{"http://ovalo.example/"});
    // Following the home link leaves the box open; only the OK picture below closes it.
    EXPECT_TRUE(about->isVisible());

    ASSERT_TRUE(ClickElement(about->htmlCtrl(), "okImage"));
    // The click is handled by the page outside this call, so the result is waited for. A count of
    // exactly one also rules out a box that finishes twice.
    ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished.count() == 1; }, 5000));
    EXPECT_EQ(finished.first().first(), QDialog::Accepted);
    EXPECT_FALSE(about->isVisible());
    // The address is still the data folder, so neither click navigated the page away.
    EXPECT_EQ(about->htmlCtrl().url(), QUrl::fromLocalFile(paths.dataFolder()));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(AboutDlgTest, EscapeCancelsTheBox) {
    ASSERT_TRUE(OpenAbout());
    // A click on the page away from its links gives the page the keyboard.
    QTest::mouseClick(about->htmlCtrl().focusProxy(), Qt::LeftButton, {},
                      about->htmlCtrl().rect().bottomLeft() + QPoint(20, -20));
    // Without an active window there is no focus widget, and the key press below would have
    // nowhere to go.
    about->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(about.get()));
    QSignalSpy finished(about.get(), &QDialog::finished);
    // The key goes to whatever holds the focus after the click, not straight to the dialog, so the
    // test covers Escape pressed while the page has the keyboard.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished.count() == 1; }, 5000));
    EXPECT_EQ(finished.first().first(), QDialog::Rejected);
}

TEST_F(AboutDlgTest, TheMailPictureReachesTheMailProgram) {
    // The handler has to be registered before the click, or the address would go to the desktop's
    // own mail program.
    MailRecorder mail;
    ASSERT_TRUE(OpenAbout());
    ASSERT_TRUE(ClickElement(about->htmlCtrl(), "questions"));
    ASSERT_TRUE(QTest::qWaitFor([&mail] { return !mail.opened.isEmpty(); }, 5000));
    EXPECT_EQ(mail.opened, QList<QUrl>{QUrl("mailto:ask@ovalo.test")});
    EXPECT_TRUE(about->isVisible());
}

}  // namespace

#include "about_dlg_test.moc"

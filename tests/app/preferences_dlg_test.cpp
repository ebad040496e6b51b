/*
 * Works the preferences dialog with keys and clicks, then compares the settings and the hosts file
 * with what was entered. Edits stay inside the dialog until accept writes them, and reject drops
 * them. Each test starts from a hosts file with three entries, which has to exist before the
 * dialog is built.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "app/preferences_dlg.h"
#include "tests/support/logged_on_fixture.h"

namespace {

class PreferencesDlgTest : public ::testing::Test, public SessionFixture {
  protected:
    PreferencesDlgTest() {
        LoggedOnFixture::WriteFile(path("hosts.txt"),
                                   "dead.example\r\n127.0.0.1\r\nspare.example\r\n");
    }

    static void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // The space key goes straight to the box, so this does not depend on where the box is drawn,
    // and it also works on a dialog that was never shown.
    static void Toggle(QCheckBox* box) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    }

    QByteArray HostsFile() const { return LoggedOnFixture::ReadFile(path("hosts.txt")); }

    // Raised by the callback handed to the dialog, in place of opening an encoder dialog.
    int encoderDialogs = 0;
};

TEST_F(PreferencesDlgTest, ShowsTheDefaultsAndOkWritesWhatTheUserChose) {
    CPreferencesDlg dialog(settings, paths, boxes, [this] { ++encoderDialogs; });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_FALSE(dialog.reconnectBox()->isChecked());
    EXPECT_TRUE(dialog.notificationsBox()->isChecked());
    EXPECT_FALSE(dialog.showTimesBox()->isChecked());
    EXPECT_FALSE(dialog.joinsAndLeavesBox()->isChecked());
    EXPECT_EQ(dialog.themeBox()->currentData().toString(), "classic");
    EXPECT_EQ(dialog.portBox()->value(), 7069);

    Toggle(dialog.reconnectBox());
    Toggle(dialog.notificationsBox());
    Toggle(dialog.showTimesBox());
    Toggle(dialog.joinsAndLeavesBox());
    dialog.themeBox()->setFocus();
    // One step down moves the theme from "classic" to "readable".
    QTest::keyClick(dialog.themeBox(), Qt::Key_Down);
    QSpinBox* port = dialog.portBox();
    port->setFocus();
    // Selects the present 7069 so that the typed digits replace it instead of being added to it.
    port->selectAll();
    QTest::keyClicks(port, QStringLiteral("7100"));
    Click(dialog.configureEncoderButton());
    EXPECT_EQ(encoderDialogs, 1);
    dialog.accept();

    EXPECT_TRUE(settings.reconnect());
    EXPECT_FALSE(settings.notifications());
    EXPECT_TRUE(settings.showTimes());
    EXPECT_TRUE(settings.showJoinsAndLeaves());
    EXPECT_EQ(settings.theme(), "readable");
    EXPECT_EQ(settings.serverPort(), 7100);
    // Accepting without touching the list keeps the file the same to the byte, CR LF line ends
    // included.
    EXPECT_EQ(HostsFile(), "dead.example\r\n127.0.0.1\r\nspare.example\r\n");
}

TEST_F(PreferencesDlgTest, TheHostsListIsEditedReorderedAndTrimmed) {
    CPreferencesDlg dialog(settings, paths, boxes, {});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QListWidget* hosts = dialog.hostsList();
    EXPECT_EQ(hosts->currentRow(), 0);
    Click(dialog.removeButton());
    hosts->setCurrentRow(1);
    Click(dialog.upButton());
    EXPECT_EQ(hosts->currentRow(), 0);

    Click(dialog.addHostButton());
    // The item view creates its editor as a child of the viewport, so finding one shows that the
    // button starts editing at once.
    QLineEdit* editor = hosts->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("new.example"));
    QTest::keyClick(editor, Qt::Key_Return);
    Click(dialog.addHostButton());
    // Confirmed without typing anything; this blank host must not reach the file.
    QTest::keyClick(hosts->viewport()->findChild<QLineEdit*>(), Qt::Key_Return);

    hosts->setCurrentRow(1);
    Click(dialog.downButton());
    dialog.accept();
    EXPECT_EQ(HostsFile(), "spare.example\r\nnew.example\r\n127.0.0.1\r\n");
}

TEST_F(PreferencesDlgTest, CancelChangesNothing) {
    CPreferencesDlg dialog(settings, paths, boxes, {});
    Toggle(dialog.reconnectBox());
    Click(dialog.removeButton());
    // The removed host is still in the file afterwards, since removing only changed the list on
    // screen.
    dialog.reject();
    EXPECT_FALSE(settings.reconnect());
    EXPECT_EQ(HostsFile(), "dead.example\r\n127.0.0.1\r\nspare.example\r\n");
}

// Like every dialog: over the active window, above the program's other windows.
TEST_F(PreferencesDlgTest, RunsOverTheActiveWindow) {
    QWidget active;
    active.show();
    active.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&active));
    QWidget* parentSeen = nullptr;
    // Queued before the call below, which blocks until the dialog closes. The dialog's own event
    // loop runs this, and accept is what lets the call return.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CPreferencesDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        parentSeen = dialog->parentWidget();
        Toggle(dialog->reconnectBox());
        dialog->accept();
    });
    // No parent is passed, so the dialog has to find the active window by itself; true reports
    // that it was accepted.
    EXPECT_TRUE(RunPreferencesDialog(settings, paths, boxes, {}, nullptr));
    EXPECT_EQ(parentSeen, &active);
    EXPECT_TRUE(settings.reconnect());
}

}  // namespace

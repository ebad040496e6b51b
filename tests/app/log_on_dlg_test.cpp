/*
 * Drives the real log-on dialog with key presses and mouse clicks and checks what reaches the
 * log-on file, the message boxes and the dialog's result. The file lives in a temporary folder and
 * the boxes are recorded, not shown, so no test waits for a user. The tests share the helpers for
 * typing, for finding the OK button and for reading the file back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/log_on_dlg.h"
#include "session/file_paths.h"
#include "session/log_on_file.h"
#include "session/settings.h"
#include "tests/support/qt_printers.h"
#include "tests/support/recording_box_service.h"

namespace {

class LogOnDialogTest : public ::testing::Test {
  protected:
    // Gives "<missing>" when the file cannot be opened, which tells a file that was never written
    // from an empty one.
    QByteArray LogOnFileContent() const {
        QFile file(paths.logOnFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Relies on the order in which the dialog holds its edits: user name first, password second.
    // The keys are added to whatever an edit already contains, so an empty string leaves its text
    // as it was.
    void TypeAndPressOk(const QString& user, const QString& password) {
        const auto edits = dialog.findChildren<QLineEdit*>();
        QTest::keyClicks(edits.at(0), user);
        QTest::keyClicks(edits.at(1), password);
        QTest::mouseClick(OkButton(), Qt::LeftButton);
    }

    QPushButton* OkButton() const {
        for (auto* button : dialog.findChildren<QPushButton*>()) {
            if (button->text() == "OK") {
                return button;
            }
        }
        return nullptr;
    }

    // The order matters: each member below is built from ones above it, and the folder, destroyed
    // last, outlives them all.
    QTemporaryDir folder;
    Settings settings{folder.filePath("test.ini")};
    FilePaths paths{settings, folder.path()};
    LogOnFile logOnFile{paths};
    RecordingBoxService boxes;
    CLogOnDlg dialog{logOnFile, boxes};
};

TEST_F(LogOnDialogTest, HasTheTitleMaskedPasswordAndOkAsDefault) {
    EXPECT_EQ(dialog.windowTitle(), "Password and Username");
    const auto edits = dialog.findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);
    EXPECT_EQ(edits.at(0)->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(edits.at(1)->echoMode(), QLineEdit::Password);
    ASSERT_NE(OkButton(), nullptr);
    EXPECT_TRUE(OkButton()->isDefault());
}

TEST_F(LogOnDialogTest, EmptyUserNameIsRefusedAndBothBoxesAreEmptied) {
    dialog.show();
    TypeAndPressOk("", "secret");
    EXPECT_EQ(boxes.texts(), QStringList{"please provide username"});
    EXPECT_EQ(boxes.boxes[0].caption, "Yarnlet");
    EXPECT_EQ(boxes.boxes[0].owner, &dialog);
    EXPECT_TRUE(dialog.isVisible());
    for (auto* edit : dialog.findChildren<QLineEdit*>()) {
        EXPECT_TRUE(edit->text().isEmpty());
    }
    EXPECT_EQ(LogOnFileContent(), "<missing>");
}

TEST_F(LogOnDialogTest, OkReplacesTheWholeFileWithTheOneLineOwnerOnly) {
    QFile old(paths.logOnFile());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Longer than the 6 bytes of "ann:\r\n" that replace it, so a write that did not cut the file
    // would leave a visible tail.
    old.write("a-much-longer-former-user:and-password\r\n");
    old.close();
    // Others are given read access first; otherwise the permission check below would pass even if
    // saving never took it away.
    QFile::setPermissions(paths.logOnFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadOther);
    dialog.show();
    TypeAndPressOk("ann", "");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(LogOnFileContent(), "ann:\r\n");
    EXPECT_FALSE(QFile::permissions(paths.logOnFile()) & QFileDevice::ReadOther);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(LogOnDialogTest, UnwritableFileIsNamedWithItsReasonAndTheTypedLineIsKept) {
    // A folder standing at the file's path makes it impossible to open for writing, whatever
    // rights the test runs with.
    ASSERT_TRUE(QDir().mkpath(paths.logOnFile()));
    dialog.show();
    // Set directly, with the empty password passed to TypeAndPressOk leaving it in place. The
    // bytes C3 A4 are the UTF-8 form of one letter outside ASCII, which has to come back unchanged
    // in credentialsLine().
    dialog.findChildren<QLineEdit*>().at(1)->setText(QString::fromUtf8("p\xC3\xA4ss"));
    TypeAndPressOk("ann", "");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.credentialsLine(), "ann:p\xC3\xA4ss");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("The log-on file " + paths.logOnFile() +
                                               " cannot be written: "))
        << boxes.boxes[0].text.toStdString();
    EXPECT_GT(boxes.boxes[0].text.size(), 80);
    EXPECT_EQ(boxes.boxes[0].owner, &dialog);
}

// Cancel and Escape keep the log-on's loop; the close box gives the log-on up.
TEST_F(LogOnDialogTest, CloseBoxEndsWithItsOwnResultCancelAndEscapeReject) {
    dialog.show();
    dialog.close();
    EXPECT_EQ(dialog.result(), CLogOnDlg::kClosed);
    EXPECT_FALSE(dialog.isVisible());

    // The same dialog is shown again, so Escape has to replace the kClosed left from the first
    // round with Rejected.
    dialog.show();
    QTest::keyClick(dialog.findChildren<QLineEdit*>().at(0), Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace

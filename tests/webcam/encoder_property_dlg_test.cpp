/*
 * Works the encoder's property dialog through its controls and checks what OK and Cancel leave
 * behind in the settings, the front door and the encoder. The dialog's edits stay in its controls
 * until OK, which stores them and restarts the broadcast only if it was running. The fixture sets
 * the encoder up on `port` but does not start it, so tests about a restart must first wait for the
 * running state.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include "encoder_fixture.h"
#include "resources/dialog_units.h"
#include "tests/support/qt_printers.h"
#include "webcam/encoder_front_door.h"
#include "webcam/encoder_property_dlg.h"

namespace {

class EncoderPropertyDlgTest : public ::testing::Test, public EncoderFixture {
  protected:
    EncoderPropertyDlgTest() { encoder.SetUp(); }

    // Picked in advance for the tests that move the front door away from `port`.
    quint16 newPort = FreePort();
};

TEST_F(EncoderPropertyDlgTest, HasItsCaptionSizeButtonsAndFivePages) {
    CEncoderPropertyDlg dialog(settings, encoder);
    // Sizes are given in dialog units, which depend on the font, so they are converted with the
    // dialog's own font and not with fixed pixel numbers.
    const DialogUnits units(dialog.font());
    EXPECT_EQ(dialog.windowTitle(), "Encoder Property page");
    EXPECT_EQ(dialog.size(), units.ToPixels(375, 250));
    EXPECT_EQ(dialog.okButton()->geometry(), units.ToPixels(41, 229, 50, 14));
    EXPECT_EQ(dialog.cancelButton()->geometry(), units.ToPixels(271, 229, 50, 14));
    EXPECT_TRUE(dialog.okButton()->isDefault());
    QStringList titles;
    for (int page = 0; page < dialog.pages()->count(); ++page) {
        titles << dialog.pages()->tabText(page);
    }
    EXPECT_EQ(titles, QStringList({"Sources", "Profile", "Broadcast", "Video", "Audio"}));
    EXPECT_EQ(dialog.videoInputEdit()->text(), kTestVideo);
    // No profile is stored at this point, so the box falls back to its first entry.
    EXPECT_EQ(dialog.profileBox()->currentText(), "Video for Web servers (56 Kbps)");
    EXPECT_EQ(dialog.portBox()->value(), port);
}

// The facts change with the selection itself, before OK is pressed. Index 0 is the 56 Kbps profile
// and index 1 the 256 Kbps one.
TEST_F(EncoderPropertyDlgTest, TheVideoAndAudioPagesFollowTheChosenProfile) {
    CEncoderPropertyDlg dialog(settings, encoder);
    EXPECT_TRUE(dialog.videoFacts()->text().contains("176 x 144"));
    EXPECT_TRUE(dialog.videoFacts()->text().contains("15 fps"));
    EXPECT_TRUE(dialog.audioFacts()->text().contains("16 kbit/s"));
    dialog.profileBox()->setCurrentIndex(1);
    EXPECT_TRUE(dialog.videoFacts()->text().contains("320 x 240"));
    EXPECT_TRUE(dialog.audioFacts()->text().contains("32 kbit/s"));
}

TEST_F(EncoderPropertyDlgTest, CancelAppliesNothing) {
    ASSERT_TRUE(StartAndWaitUntilRunning());
    CEncoderPropertyDlg dialog(settings, encoder);
    dialog.show();
    dialog.profileBox()->setCurrentIndex(1);
    dialog.portBox()->setValue(newPort);
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(settings.encoderPort(), port);
    // Still empty, as before the dialog: Cancel does not store the profile shown as the default
    // either.
    EXPECT_EQ(settings.encoderProfile(), "");
    EXPECT_EQ(encoder.frontDoor().serverPort(), port);
    EXPECT_EQ(encoder.GetEncoderRunState(), EncoderRunState::Running);
}

TEST_F(EncoderPropertyDlgTest, OkStoresTheChoicesAndRestartsTheRunningBroadcastWithThem) {
    ASSERT_TRUE(StartAndWaitUntilRunning());
    CEncoderPropertyDlg dialog(settings, encoder);
    dialog.show();
    dialog.profileBox()->setCurrentIndex(1);
    dialog.portBox()->setValue(newPort);
    dialog.audioInputEdit()->setText(QStringLiteral("audiotestsrc is-live=true wave=silence"));
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(settings.encoderPort(), newPort);
    EXPECT_EQ(settings.encoderProfile(), "Video for broadband (256 Kbps)");
    EXPECT_EQ(settings.audioInput(), "audiotestsrc is-live=true wave=silence");
    // Checked without a wait: the front door has to be listening on the new port by the time the
    // click returns. The broadcast itself needs longer, so its state is waited for below.
    EXPECT_EQ(encoder.frontDoor().serverPort(), newPort);
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return encoder.GetEncoderRunState() == EncoderRunState::Running; }, 10000));
    EXPECT_EQ(status.encoder, "Encoding Status : Running");
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join(", ").toStdString();
}

TEST_F(EncoderPropertyDlgTest, OkEndsTheWatchedStreamAndTheRestartedBroadcastServesAgain) {
    ASSERT_TRUE(StartAndWaitUntilRunning());
    const QByteArray get = "GET / HTTP/1.0\r\n\r\n";
    // This viewer must be receiving the stream before OK is pressed, or its disconnection would
    // prove nothing about the restart.
    auto before = Request(get);
    ASSERT_TRUE(ReadAtLeast(*before, 4096).startsWith("HTTP/1.0 200 OK"));

    CEncoderPropertyDlg dialog(settings, encoder);
    dialog.show();
    dialog.profileBox()->setCurrentIndex(1);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    // The old stream ends, so that its viewer knows to ask again.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            before->readAll();
            return before->state() == QAbstractSocket::UnconnectedState;
        },
        5000));

    // A request made before the broadcast runs again would be answered with 503, so the new viewer
    // asks only after this wait.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return encoder.GetEncoderRunState() == EncoderRunState::Running; }, 10000));
    auto after = Request(get);
    const QByteArray answer = ReadAtLeast(*after, 4096);
    EXPECT_TRUE(answer.startsWith("HTTP/1.0 200 OK")) << answer.left(64).toStdString();
    // More than a head's worth of bytes is asked for, to show that stream data follows the 200.
    EXPECT_GE(answer.size(), 4096);
}

TEST_F(EncoderPropertyDlgTest, OkWhileStoppedLeavesTheBroadcastStopped) {
    CEncoderPropertyDlg dialog(settings, encoder);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(encoder.GetEncoderRunState(), EncoderRunState::Stopped);
    // An empty status shows that no start was even attempted, which the Stopped state alone would
    // not tell.
    EXPECT_EQ(status.encoder, "");
}

}  // namespace

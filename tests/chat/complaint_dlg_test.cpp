/*
 * Drives the complaint dialog with real clicks and key strokes and checks its two outlets: the
 * text passed to the message sender and the boxes shown to the user. Both outlets are recorders
 * handed to the dialog, so a test reads what happened from them afterwards. The table test builds
 * fresh recorders and a fresh dialog for each case, while the other tests use the trio held by the
 * fixture.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "chat/complaint_dlg.h"
#include "session/message_sender.h"
#include "tests/support/recording_box_service.h"

namespace {

struct RecordingSender : MessageSender {
    bool SendToServer(const std::string& text) override {
        sent.push_back(text);
        return true;
    }
    std::vector<std::string> sent;
};

// One run through the dialog: what is ticked and typed, and the texts that must reach the server.
// An empty sent means that OK must show the stop box instead.
struct ComplaintCase {
    bool nudism;
    bool profoundnity;
    // Clicks on "Other" before and after typing: 1 shows the description, 2 hides it again.
    int otherClicks;
    QString typed;
    std::vector<std::string> sent;
};

class ComplaintDialogTest : public ::testing::Test {
  protected:
    // The dialog is given both recorders, so they stand before it: members are built in this order
    // and destroyed in reverse.
    RecordingSender sender;
    RecordingBoxService boxes;
    CComplaintDlg dialog{QStringLiteral("bob"), sender, boxes};
};

TEST_F(ComplaintDialogTest, OkSendsTheTickedKindsTheDescriptionAndTheAccused) {
    // The fields are joined by "#@&#": 1001, one field for each ticked kind, the description, the
    // accused in capitals. A kind not ticked takes no field, but an empty description keeps its
    // own, hence the doubled separator in the first case. The fourth case shows that a typed
    // description is sent even after Other is unticked again.
    const std::vector<ComplaintCase> cases = {
        {true, false, 0, "", {"1001#@&#nudism#@&##@&#BOB"}},
        {true, true, 1, "spam", {"1001#@&#nudism#@&#profoundnity#@&#spam#@&#BOB"}},
        {false, false, 1, "rude", {"1001#@&#rude#@&#BOB"}},
        {false, false, 2, "kept", {"1001#@&#kept#@&#BOB"}},
        {false, false, 1, "", {}},
    };
    for (const auto& [nudism, profoundnity, otherClicks, typed, sent] : cases) {
        RecordingSender caseSender;
        RecordingBoxService caseBoxes;
        CComplaintDlg complaint(QStringLiteral("bob"), caseSender, caseBoxes);
        complaint.show();
        complaint.nudismBox()->setChecked(nudism);
        complaint.profoundnityBox()->setChecked(profoundnity);
        if (otherClicks > 0) {
            QTest::mouseClick(complaint.otherBox(), Qt::LeftButton);
        }
        QTest::keyClicks(complaint.describeEdit(), typed);
        if (otherClicks > 1) {
            QTest::mouseClick(complaint.otherBox(), Qt::LeftButton);
        }
        QTest::mouseClick(complaint.okButton(), Qt::LeftButton);

        EXPECT_EQ(caseSender.sent, sent) << typed.toStdString();
        // These hold for the refused case too: the dialog closes as accepted and empties the
        // description whether or not something was sent.
        EXPECT_EQ(complaint.result(), QDialog::Accepted);
        EXPECT_FALSE(complaint.isVisible());
        EXPECT_TRUE(complaint.describeEdit()->text().isEmpty());
        if (sent.empty()) {
            ASSERT_EQ(caseBoxes.boxes.size(), 1u);
            EXPECT_EQ(caseBoxes.boxes[0].text, "Please select a complaint");
            EXPECT_EQ(caseBoxes.boxes[0].icon, BoxIcon::Stop);
            EXPECT_EQ(caseBoxes.boxes[0].caption, kApplicationTitle);
        } else {
            EXPECT_TRUE(caseBoxes.boxes.empty());
        }
    }
}

TEST_F(ComplaintDialogTest, OpensUnderTheAccusedNameWithTheDescriptionHiddenUntilOther) {
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Post Complaint Against :BOB");
    EXPECT_FALSE(dialog.describeEdit()->isVisible());
    QTest::mouseClick(dialog.otherBox(), Qt::LeftButton);
    EXPECT_TRUE(dialog.describeEdit()->isVisible());
    EXPECT_TRUE(dialog.describeLabel()->isVisible());
    EXPECT_EQ(dialog.describeLabel()->text(), "Discribe");
    QTest::mouseClick(dialog.otherBox(), Qt::LeftButton);
    EXPECT_FALSE(dialog.describeEdit()->isVisible());
    EXPECT_FALSE(dialog.describeLabel()->isVisible());
}

TEST_F(ComplaintDialogTest, CancelSendsNothing) {
    dialog.show();
    dialog.nudismBox()->setChecked(true);
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(sender.sent.empty());
}

}  // namespace

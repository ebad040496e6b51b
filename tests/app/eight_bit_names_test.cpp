/*
 * Sends names in Windows-1252 bytes through the client and back: they must be readable on screen,
 * yet return to the server unchanged byte for byte. Each test logs on, serves a line with such a
 * name, works the user interface with the mouse and compares the raw line received.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include "chat/complaint_dlg.h"
#include "panes/info_list_ctrl.h"
#include "panes/rooms_pane.h"
#include "tests/app/frame_fixture.h"

namespace {

// Names the server sends in bytes that are not UTF-8 are shown as Windows-1252 text and go
// back to the server as the bytes they came with.
class EightBitNamesTest : public ::testing::Test, public FrameFixture {};

TEST_F(EightBitNamesTest, Latin1RoomIsShownAndJoinedByItsBytes) {
    ASSERT_TRUE(LogOn());
    // E4 is "ä" and 80 is "€" in Windows-1252; neither byte is valid UTF-8 where it stands here.
    ASSERT_TRUE(Serve("001#@&#Lobby#@&#R\xE4um \x80"));
    CInfoListCtrl* list = frame.roomsPane()->roomsList();
    EXPECT_EQ(list->RowTexts(), (QStringList{"Lobby", QString::fromUtf8("Räum €")}));

    // Row 1 is the second room, the one with the eight-bit name.
    const QPoint centre = list->visualRect(list->model()->index(1, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
    ASSERT_TRUE(SendProbe());
    EXPECT_EQ(server.received().at(1), "2#@&#R\xE4um \x80");
}

TEST_F(EightBitNamesTest, ComplaintAgainstALatin1MemberNamesItByItsBytes) {
    ASSERT_TRUE(LogOn());
    ASSERT_TRUE(Serve("106#@&#j\xF6rg#@&#127.0.0.1"));
    CComplaintDlg complaint(QString::fromUtf8("jörg"), connection, boxes);
    complaint.show();
    // Only the ASCII letters become capitals. "ö" stays as it is, so the complaint below still
    // carries F6 and not D6, the byte of "Ö".
    EXPECT_EQ(complaint.windowTitle(), QString::fromUtf8("Post Complaint Against :JöRG"));
    complaint.nudismBox()->setChecked(true);
    QTest::mouseClick(complaint.okButton(), Qt::LeftButton);
    ASSERT_TRUE(SendProbe());
    EXPECT_EQ(server.received().at(1), "1001#@&#nudism#@&##@&#J\xF6RG");
}

}  // namespace

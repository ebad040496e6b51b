/*
 * Checks the object that stands between the room and the cam grid: it passes the grid's calls on
 * and, from the same calls, learns which addresses may watch the own camera. Opening a view admits
 * that member's address and closing it withdraws it, while the own machine needs no entry.
 */
#include <gtest/gtest.h>

#include <QHostAddress>

#include "encoder_fixture.h"
#include "tests/support/qt_printers.h"

namespace {

// Writes each call down as one line of text, so that a single list comparison covers the calls,
// their arguments and their order.
class RecordingGrid : public CamGrid {
  public:
    void OpenCamView(const QString& address, const QString& name) override {
        calls << "Open " + address + " " + name;
    }
    void CloseCamView(const QString& name) override { calls << "Close " + name; }
    void CloseAllCamViews() override { calls << "CloseAll"; }
    void SetCamViewerUserName(const QString& name) override { calls << "Own " + name; }
    QStringList calls;
};

bool Admits(const RoomMemberAddresses& members, const char* address) {
    return members.Admits(QHostAddress(QString::fromLatin1(address)));
}

TEST(RoomMemberAddressesTest, AdmitsTheRoomsMembersAndTheOwnMachineOnly) {
    RecordingGrid grid;
    RoomMemberAddresses members(grid);
    EXPECT_TRUE(Admits(members, "127.0.0.1"));
    EXPECT_TRUE(Admits(members, "::1"));
    // An IPv4 address written in its IPv6-mapped form must count as the same address, as a socket
    // that accepts both families reports it that way.
    EXPECT_TRUE(Admits(members, "::ffff:127.0.0.1"));
    EXPECT_FALSE(Admits(members, "127.0.0.2"));

    members.OpenCamView(QStringLiteral("10.0.0.5"), QStringLiteral("Bob"));
    members.OpenCamView(QStringLiteral("2001:db8::7"), QStringLiteral("carol"));
    members.OpenCamView(QStringLiteral(""), QStringLiteral("dave"));
    EXPECT_TRUE(Admits(members, "10.0.0.5"));
    EXPECT_TRUE(Admits(members, "::ffff:10.0.0.5"));
    EXPECT_TRUE(Admits(members, "2001:db8::7"));
    EXPECT_FALSE(Admits(members, "10.0.0.6"));

    members.CloseCamView(QStringLiteral("BOB"));
    EXPECT_FALSE(Admits(members, "10.0.0.5"));
    EXPECT_TRUE(Admits(members, "2001:db8::7"));

    members.CloseAllCamViews();
    EXPECT_FALSE(Admits(members, "2001:db8::7"));
    // Emptying the room removes the members but not the own machine.
    EXPECT_TRUE(Admits(members, "127.0.0.1"));
}

TEST(RoomMemberAddressesTest, PassesEveryCallOnToTheGrid) {
    RecordingGrid grid;
    RoomMemberAddresses members(grid);
    members.SetCamViewerUserName(QStringLiteral("ann"));
    members.OpenCamView(QStringLiteral("10.0.0.5"), QStringLiteral("bob"));
    members.CloseCamView(QStringLiteral("bob"));
    members.CloseAllCamViews();
    EXPECT_EQ(grid.calls, QStringList({"Own ann", "Open 10.0.0.5 bob", "Close bob", "CloseAll"}));
}

}  // namespace
